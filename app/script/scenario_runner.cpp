#include "app/script/scenario_runner.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/autoplay/autoplay_bot.hpp"
#include "app/autoplay/ui_targets.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/manager/manager_views.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/ui_system.hpp"

namespace scenario {

using json = nlohmann::ordered_json;

namespace {

using FieldRef = std::variant<std::monostate, int*, bool*, float*, std::string*, std::vector<int>*>;

struct Field {
    std::string name;     // "Class.field"
    bool save = false;    // a field of the save record: setting it saves
    bool dumped = false;  // listed under "manager" in the dump
    std::function<FieldRef()> ref;
};

M_SceneManager* mgr() { return M_SceneManager::ins; }

template <class T>
Field managerField(const char* name, T M_SceneManager::*member, bool dumped = true) {
    return Field{std::string("M_SceneManager.") + name, false, dumped, [member]() -> FieldRef {
                     if (M_SceneManager* m = mgr()) return &(m->*member);
                     return std::monostate{};
                 }};
}

template <class T>
Field saveField(const char* name, T game::M_PlayerData::*member) {
    return Field{std::string("M_PlayerData.") + name, true, false,
                 [member]() -> FieldRef { return &(game::M_PlayerData::getInstance().*member); }};
}

const std::vector<Field>& fields() {
    using D = game::M_PlayerData;
    using M = M_SceneManager;
    static const std::vector<Field> all = {
        saveField("coin", &D::coin),
        saveField("moneyPieces", &D::moneyPieces),
        saveField("getSkinNumByDraw", &D::getSkinNumByDraw),
        saveField("keyNum", &D::keyNum),
        saveField("goldDurian", &D::goldDurian),
        saveField("goldDurianAdTimes", &D::goldDurianAdTimes),
        saveField("inGoldDurianTimes", &D::inGoldDurianTimes),
        saveField("showGoldDurianTime", &D::showGoldDurianTime),
        saveField("canShowGoldDurianIcon", &D::canShowGoldDurianIcon),
        saveField("distance", &D::distance),
        saveField("level", &D::level),
        saveField("openVoice", &D::openVoice),
        saveField("openVibrate", &D::openVibrate),
        saveField("haveSkinId", &D::haveSkinId),
        saveField("haveTrailingFX", &D::haveTrailingFX),
        saveField("selectSkinId", &D::selectSkinId),
        saveField("Appraise", &D::Appraise),
        saveField("AdRewardTimes", &D::AdRewardTimes),
        saveField("AdUltimateRewardTimes", &D::AdUltimateRewardTimes),
        saveField("TaskDoingIndex", &D::TaskDoingIndex),
        saveField("TaskDoingCount", &D::TaskDoingCount),
        saveField("TaskCanGetMoney", &D::TaskCanGetMoney),
        saveField("AdRewardWatchTimes", &D::AdRewardWatchTimes),
        managerField("speed", &M::speed),
        managerField("potion", &M::potion),
        managerField("levelCoin", &M::levelCoin),
        managerField("levelCutCount", &M::levelCutCount),
        managerField("levelCutCountRampage", &M::levelCutCountRampage),
        managerField("levelMoney", &M::levelMoney),
        managerField("currentRewardLevelMoneyCount", &M::currentRewardLevelMoneyCount),
        managerField("isRewardLevel", &M::isRewardLevel),
        managerField("currentLevelRevived", &M::currentLevelRevived),
        managerField("playTimer", &M::playTimer),
        managerField("currentLevelFaillCount_Skip", &M::currentLevelFaillCount_Skip),
        managerField("currentLevelFaillCount_AbateDifficulty", &M::currentLevelFaillCount_AbateDifficulty),
        managerField("passLevelCount", &M::passLevelCount),
        managerField("failLevelCount", &M::failLevelCount),
        managerField("consecutiveVictories", &M::consecutiveVictories),
        managerField("consecutiveFailure", &M::consecutiveFailure),
        managerField("failLevelCount_AD", &M::failLevelCount_AD),
        managerField("interstitialProgress", &M::interstitialProgress),
        managerField("CurrentRewardLevelEntranceProbability", &M::CurrentRewardLevelEntranceProbability),
        managerField("freeSkinId", &M::freeSkinId),
        managerField("fristPlayTime", &M::fristPlayTime),
        managerField("roadLength", &M::roadLength),
        managerField("randomDeclalsIndex", &M::randomDeclalsIndex),
        managerField("randomRoadChunkDecalsIndex", &M::randomRoadChunkDecalsIndex),
        managerField("loadTimes", &M::loadTimes),
        managerField("floatingHeight", &M::floatingHeight, false),
        managerField("chunkLength", &M::chunkLength, false),
        managerField("chunkNum", &M::chunkNum, false),
        managerField("debug", &M::debug, false),
        managerField("Debug_CurrentLevel", &M::Debug_CurrentLevel, false),
        managerField("Debug_Coin", &M::Debug_Coin, false),
    };
    return all;
}

const Field* findField(std::string_view name) {
    for (const auto& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool parseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    std::string text(s);
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

bool parseBool(std::string_view s, bool& out) {
    if (s == "true" || s == "1") out = true;
    else if (s == "false" || s == "0") out = false;
    else return false;
    return true;
}

// "0,3,5" (or "" or "[]" for none).
bool parseIntList(std::string_view s, std::vector<int>& out) {
    if (!s.empty() && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    out.clear();
    while (!s.empty()) {
        const auto comma = s.find(',');
        int v = 0;
        if (!parseInt(s.substr(0, comma), v)) return false;
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return true;
}

json fieldValue(const FieldRef& ref) {
    return std::visit(
        [](auto p) -> json {
            if constexpr (std::is_same_v<decltype(p), std::monostate>) return nullptr;
            else return *p;
        },
        ref);
}

struct ViewName {
    manager_views::View view;
    const char* name;
};
constexpr ViewName kViews[] = {
    {manager_views::View::idleUI, "idleUI"},
    {manager_views::View::playUI, "playUI"},
    {manager_views::View::endUI, "endUI"},
    {manager_views::View::reviveUI, "reviveUI"},
    {manager_views::View::guideUI, "guideUI"},
    {manager_views::View::levelProgressUI, "levelProgressUI"},
    {manager_views::View::moneyPiecesUI, "moneyPiecesUI"},
    {manager_views::View::taskUI, "taskUI"},
    {manager_views::View::appraiseUI, "appraiseUI"},
    {manager_views::View::prizeDrawUI, "prizeDrawUI"},
    {manager_views::View::freeSkinUI, "freeSkinUI"},
    {manager_views::View::goldDurianUI, "goldDurianUI"},
    {manager_views::View::loadingUI, "loadingUI"},
    {manager_views::View::Coin, "Coin"},
};

// A float as a JSON number rounded to 4 decimals, so dumps are stable to read and compare.
double tidy(double v) { return std::round(v * 10000.0) / 10000.0; }

} // namespace

Command tokenize(std::string_view line) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Command c;
    std::istringstream in{std::string(line)};
    std::string word;
    if (!(in >> c.verb)) return c;
    while (in >> word) c.args.push_back(word);
    return c;
}

ScenarioRunner::ScenarioRunner(platform::Engine& engine, std::ostream& out, platform::PreferenceStore* preferences,
                               autoplay::AutoplayBot* bot)
    : engine_(engine), out_(out), preferences_(preferences), bot_(bot) {}

std::vector<std::string> ScenarioRunner::settableFields() {
    std::vector<std::string> out;
    for (const auto& f : fields()) out.push_back(f.name);
    return out;
}

void ScenarioRunner::frame() {
    if (finished()) return;
    if (bot_) bot_->beforeFrame();
    if (host_.frame)
        host_.frame();
    else
        engine_.step(kFrameSeconds);
}

bool ScenarioRunner::runLine(std::string_view line, int lineNumber, std::string& error) {
    const Command c = tokenize(line);
    if (c.verb.empty()) return true;
    std::string why;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    auto arity = [&](std::size_t n, const char* usage) {
        if (c.args.size() == n) return true;
        why = std::string("usage: ") + usage;
        return false;
    };

    if (c.verb == "wait") {
        if (!arity(1, "wait SECONDS")) return fail(why);
        float s = 0.f;
        if (!parseFloat(c.args[0], s) || s < 0.f) return fail("wait needs a number of seconds of 0 or more, not '" + c.args[0] + "'");
        const long n = std::lround(double(s) / double(kFrameSeconds));
        for (long i = 0; i < n; ++i) frame();
        return true;
    }
    if (c.verb == "frames") {
        if (!arity(1, "frames N")) return fail(why);
        int n = 0;
        if (!parseInt(c.args[0], n) || n < 0) return fail("frames needs a whole number of 0 or more, not '" + c.args[0] + "'");
        for (int i = 0; i < n; ++i) frame();
        return true;
    }
    if (c.verb == "press") {
        if (!arity(1, "press Class.field")) return fail(why);
        if (!press(c.args[0], why)) return fail(why);
        return true;
    }
    if (c.verb == "drag") {
        if (!arity(2, "drag DX SECONDS")) return fail(why);
        float dx = 0.f, s = 0.f;
        if (!parseFloat(c.args[0], dx)) return fail("drag needs a number of pixels, not '" + c.args[0] + "'");
        if (!parseFloat(c.args[1], s) || s < 0.f) return fail("drag needs a number of seconds of 0 or more, not '" + c.args[1] + "'");
        if (!drag(dx, s, why)) return fail(why);
        return true;
    }
    if (c.verb == "set") {
        if (c.args.size() != 2 && !(c.args.size() == 1 && findField(c.args[0]) &&
                                    std::holds_alternative<std::string*>(findField(c.args[0])->ref())))
            return fail("usage: set Class.field VALUE");
        if (!set(c.args[0], c.args.size() == 2 ? c.args[1] : std::string(), why)) return fail(why);
        return true;
    }
    if (c.verb == "autoplay") {
        if (!arity(1, "autoplay on|off")) return fail(why);
        if (c.args[0] != "on" && c.args[0] != "off") return fail("autoplay takes on or off, not '" + c.args[0] + "'");
        if (!bot_) return fail("no bot in this run");
        bot_->enabled(c.args[0] == "on");
        return true;
    }
    if (c.verb == "dump") {
        if (!arity(0, "dump")) return fail(why);
        out_ << dump() << '\n';
        out_.flush();
        return true;
    }
    if (c.verb == "screenshot") {
        if (!arity(1, "screenshot PATH")) return fail(why);
        if (!host_.screenshot) return fail("screenshot needs a window (run without --headless)");
        if (!host_.screenshot(c.args[0], why)) return fail("screenshot " + c.args[0] + ": " + why);
        return true;
    }
    if (c.verb == "ad") {
        if (!ad(c.args, why)) return fail(why);
        return true;
    }
    if (c.verb == "login") {
        if (!login(c.args, why)) return fail(why);
        return true;
    }
    if (c.verb == "pause") {
        if (!arity(1, "pause on|off")) return fail(why);
        if (c.args[0] != "on" && c.args[0] != "off") return fail("pause takes on or off, not '" + c.args[0] + "'");
        auto& pause = engine_.applicationPause();
        if (c.args[0] == "on")
            pause.hold(platform::ApplicationPause::Script);
        else
            pause.release(platform::ApplicationPause::Script);
        return true;
    }
    return fail("unknown command '" + c.verb +
                "' (wait, frames, press, drag, set, autoplay, dump, screenshot, ad, login, pause)");
}

bool ScenarioRunner::run(std::istream& in, std::string& error) {
    std::string line;
    int number = 0;
    while (!finished() && std::getline(in, line)) {
        ++number;
        if (!runLine(line, number, error)) return false;
    }
    return true;
}

bool ScenarioRunner::ad(const std::vector<std::string>& args, std::string& why) {
    using platform::AdNetwork;
    AdNetwork& network = engine_.system<AdNetwork>();
    const std::size_t n = args.size();
    const std::string what = n ? args[0] : std::string();
    auto number = [&](const std::string& text, float low, float high, float& out) {
        if (parseFloat(text, out) && out >= low && out <= high) return true;
        why = "ad " + what + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
              ", not '" + text + "'";
        return false;
    };
    if (what == "next" && n >= 2) {
        const std::string& how = args[1];
        if (how == "complete" && n == 2) return network.next(AdNetwork::NextShow::Complete), true;
        if (how == "close" && n == 2) return network.next(AdNetwork::NextShow::Close), true;
        if (how == "late-reward" && n == 2) return network.next(AdNetwork::NextShow::LateReward), true;
        if (how == "fail" && n == 3) {
            int code = 0;
            if (!parseInt(args[2], code)) {
                why = "ad next fail needs a whole error code, not '" + args[2] + "'";
                return false;
            }
            network.next(AdNetwork::NextShow::Fail, code);
            return true;
        }
        why = "usage: ad next complete|close|fail CODE|late-reward";
        return false;
    }
    if (what == "fill" && n == 2) {
        float p = 0.f;
        if (!number(args[1], 0.f, 1.f, p)) return false;
        network.fillRate(p);
        return true;
    }
    if (what == "length" && (n == 2 || (n == 3 && args[1] == "interstitial"))) {
        float s = 0.f;
        if (!number(args[n - 1], 0.1f, 600.f, s)) return false;
        if (n == 2)
            network.videoSeconds(s);
        else
            network.interstitialSeconds(s);
        return true;
    }
    if (what == "load" && n == 2 && args[1] == "interstitial") {
        network.loadInterstitial();
        return true;
    }
    if (what == "show" && n == 2 && (args[1] == "rewarded" || args[1] == "interstitial")) {
        // Straight to the network, as the game's ad controller would ask.
        if (args[1] == "rewarded") network.showRewardedVideo();
        else network.showInterstitial();
        return true;
    }
    if (what == "close" && n <= 2) {
        if (!network.showing()) {
            why = "ad close: no ad is on screen";
            return false;
        }
        const std::string answer = n == 2 ? args[1] : std::string();
        bool ok = false;
        if (answer.empty()) ok = network.pressClose();
        else if (answer == "confirm") ok = network.answerClose(true);
        else if (answer == "resume") ok = network.answerClose(false);
        else {
            why = "usage: ad close [confirm|resume]";
            return false;
        }
        if (!ok) why = answer.empty() ? "ad close: the close button cannot be used yet" : "ad close: nothing is asked";
        return ok;
    }
    why = "usage: ad next complete|close|fail CODE|late-reward, ad fill P, ad length [interstitial] S, "
          "ad close [confirm|resume], ad load interstitial, ad show rewarded|interstitial";
    return false;
}

bool ScenarioRunner::login(const std::vector<std::string>& args, std::string& why) {
    platform::SocialLogin& social = engine_.system<platform::SocialLogin>();
    if (!args.empty() && args[0] == "accept" && args.size() <= 2) {
        if (social.accept(args.size() == 2 ? args[1] : std::string())) return true;
        why = "login accept: no login is waiting for an answer";
        return false;
    }
    if (args.size() == 1 && args[0] == "cancel") {
        if (social.cancel()) return true;
        why = "login cancel: no login is waiting for an answer";
        return false;
    }
    why = "usage: login accept [ID] | login cancel";
    return false;
}

bool ScenarioRunner::press(const std::string& name, std::string& why) {
    if (!autoplay::knownPressTarget(name)) {
        why = "nothing to press called '" + name + "'";
        return false;
    }
    platform::Object* target = autoplay::findPressTarget(name);
    switch (autoplay::press(engine_, target)) {
    case autoplay::PressResult::Tapped:
    case autoplay::PressResult::Clicked: return true;
    case autoplay::PressResult::NotShown: why = name + " is not shown or not interactable"; return false;
    case autoplay::PressResult::NoTarget: why = name + " is not in the scene"; return false;
    }
    return false;
}

bool ScenarioRunner::drag(float dx, float seconds, std::string& why) {
    M_Player_Controller* pc = M_Player_Controller::ins;
    if (!pc || !pc->isActiveAndEnabled()) {
        why = "the player's touch area is not in the scene";
        return false;
    }
    auto& ui = engine_.system<platform::UiSystem>();
    constexpr int kFinger = 5;
    const platform::Vec2 start = autoplay::screenCentre(pc->object());
    const long n = std::max(1L, std::lround(double(seconds) / double(kFrameSeconds)));
    ui.pointerDown(kFinger, start);
    for (long i = 1; i <= n; ++i) {
        ui.pointerMove(kFinger, start + platform::Vec2(dx * float(i) / float(n), 0.f));
        frame();
    }
    ui.pointerUp(kFinger, start + platform::Vec2(dx, 0.f));
    return true;
}

bool ScenarioRunner::set(const std::string& name, const std::string& value, std::string& why) {
    const Field* f = findField(name);
    if (!f) {
        why = "cannot set '" + name + "': not a field of M_PlayerData or M_SceneManager";
        return false;
    }
    const FieldRef ref = f->ref();
    bool ok = std::visit(
        [&](auto p) {
            using P = decltype(p);
            if constexpr (std::is_same_v<P, std::monostate>) {
                why = name + ": there is no game manager in the scene";
                return false;
            } else if constexpr (std::is_same_v<P, int*>) {
                if (parseInt(value, *p)) return true;
                why = name + " needs a whole number, not '" + value + "'";
            } else if constexpr (std::is_same_v<P, float*>) {
                if (parseFloat(value, *p)) return true;
                why = name + " needs a number, not '" + value + "'";
            } else if constexpr (std::is_same_v<P, bool*>) {
                if (parseBool(value, *p)) return true;
                why = name + " needs true or false, not '" + value + "'";
            } else if constexpr (std::is_same_v<P, std::string*>) {
                *p = value;
                return true;
            } else {
                if (parseIntList(value, *p)) return true;
                why = name + " needs whole numbers separated by commas, not '" + value + "'";
            }
            return false;
        },
        ref);
    if (ok && f->save) game::M_PlayerData::save();
    return ok;
}

std::string ScenarioRunner::dump() const {
    json d = json::object();
    d["time"] = tidy(engine_.time());
    M_SceneManager* m = mgr();
    d["state"] = m ? std::string(gameStateName(m->GameState())) : std::string();
    json manager = json::object();
    for (const auto& f : fields()) {
        if (!f.dumped) continue;
        json v = fieldValue(f.ref());
        if (v.is_number_float()) v = tidy(v.get<double>());
        manager[f.name.substr(f.name.find('.') + 1)] = v;
    }
    if (m) manager["gameState"] = std::string(gameStateName(m->GameState()));
    manager["playDuration"] = M_SceneManager::playDuration;
    d["manager"] = manager;

    json save;
    if (preferences_ && preferences_->hasKey(game::M_PlayerData::storeKey)) {
        save = json::parse(preferences_->getString(game::M_PlayerData::storeKey), nullptr, false);
        if (save.is_discarded()) save = preferences_->getString(game::M_PlayerData::storeKey);
    } else {
        save = json::parse(game::M_PlayerData::getInstance().toJson(), nullptr, false);
    }
    d["save"] = save;

    json player = json::object();
    M_Player_Controller* pc = M_Player_Controller::ins;
    if (pc && pc->player()) {
        const platform::Vec3 p = pc->player()->position();
        player = {{"x", tidy(p.x)}, {"y", tidy(p.y)}, {"z", tidy(p.z)}, {"rampage", pc->Rampage()}};
    }
    d["player"] = player;
    d["roadLength"] = m ? tidy(m->roadLength) : 0.0;
    json obstacles = json::array();
    if (m)
        for (const auto& ref : m->obstacleCache) {
            platform::Object* o = ref.get();
            if (!o || o->destroyed()) continue;
            const auto type = M_SceneManager::obstacleTypeOf(o);
            const platform::Vec3 p = o->position();
            obstacles.push_back({{"type", type ? std::string(game::obstacleTypeName(*type)) : std::string()},
                                 {"x", tidy(p.x)},
                                 {"y", tidy(p.y)},
                                 {"z", tidy(p.z)},
                                 {"active", o->activeInHierarchy()}});
        }
    d["obstacles"] = obstacles;
    json screens = json::object();
    for (const auto& v : kViews) screens[v.name] = manager_views::active(v.view);
    d["screens"] = screens;
    return d.dump();
}

} // namespace scenario
