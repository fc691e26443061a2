/*
 * Runs a text script of commands against the live game and reports the game's state as JSON. Lines
 * go from run to runLine, which splits off a verb and its arguments, checks them and calls the
 * matching step; steps that take time advance the game through frame. A step that cannot be done
 * returns false with a reason, runLine puts the line number in front of it, and run stops there.
 * The set command and the dump share one table of fields, so a name that can be set and a name
 * that is dumped come from the same entry. Scene singletons such as M_SceneManager::ins can be
 * null, so they are looked up at the moment of use and their absence becomes an error or an empty
 * value.
 */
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
#include "app/autoplay/gift_press_targets.hpp"
#include "app/autoplay/ui_targets.hpp"
#include "app/script/gift_states.hpp"
#include "app/script/screen_states.hpp"
#include "game/data/m_player_data.hpp"
#include "game/data/task_type.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/manager/manager_views.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_ui.hpp"

namespace scenario {

using json = nlohmann::ordered_json;

namespace {

using FieldRef = std::variant<std::monostate, int*, bool*, float*, std::string*, std::vector<int>*>;

// One named value that a script can set. ref yields a typed pointer into the live object, and the
// pointer's type decides how the text after "set" is parsed and how the dump prints the value. A
// monostate result means the owning object does not exist at the moment.
struct Field {
    std::string name;     // "Class.field"
    bool save = false;    // a field of the save record: setting it saves
    bool dumped = false;  // listed under "manager" in the dump
    // Call this anew for each access and do not keep the pointer: it points into an object that
    // may be gone later.
    std::function<FieldRef()> ref;
};

// May be null when no manager is in the scene, so callers test the result before using it.
M_SceneManager* mgr() { return M_SceneManager::ins; }

// The closure holds a pointer to member, not an address. The table is built once, possibly before
// a manager exists, and still reaches whichever manager is current when ref is called.
template <class T>
Field managerField(const char* name, T M_SceneManager::*member, bool dumped = true) {
    return Field{std::string("M_SceneManager.") + name, false, dumped, [member]() -> FieldRef {
                     if (M_SceneManager* m = mgr()) return &(m->*member);
                     return std::monostate{};
                 }};
}

// Unlike managerField this has no empty case, because getInstance returns a reference. It is
// marked as not dumped since dump writes the whole record under "save" instead.
template <class T>
Field saveField(const char* name, T game::M_PlayerData::*member) {
    return Field{std::string("M_PlayerData.") + name, true, false,
                 [member]() -> FieldRef { return &(game::M_PlayerData::getInstance().*member); }};
}

// The single list of names that set accepts. A new field becomes settable by adding a line here,
// and a manager field also appears in the dump unless false is passed as the last argument.
const std::vector<Field>& fields() {
    using D = game::M_PlayerData;
    using M = M_SceneManager;
    // Built on the first call and unchanged afterwards, which lets findField hand out pointers to
    // its elements.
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

// Exact, case-sensitive match on the full "Class.field" name. Null means the name is not in the
// table; a non-null result stays valid because the table is static and constant.
const Field* findField(std::string_view name) {
    for (const auto& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

// Accepts a decimal whole number that fills the entire text. "12x" is refused because reading
// stops before the end, "+5" because from_chars takes no plus sign, and a number too large for int
// because ec is then set.
bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Accepts text that strtof consumes to its last character, so "1.5" and "1e3" pass while "1.5s"
// does not. The finite check also turns away "nan", "inf" and values that overflow to infinity,
// which would otherwise get past the range comparisons or spread through the game's arithmetic.
bool parseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    // strtof needs a terminating zero, which a string_view does not promise, so the text is copied
    // first.
    std::string text(s);
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// Takes these four spellings in lower case and nothing else; on refusal out keeps its value.
bool parseBool(std::string_view s, bool& out) {
    if (s == "true" || s == "1") out = true;
    else if (s == "false" || s == "0") out = false;
    else return false;
    return true;
}

// "0,3,5" (or "" or "[]" for none).
bool parseIntList(std::string_view s, std::vector<int>& out) {
    // The brackets are optional, so a list copied from a dump can be pasted back if it holds no
    // blanks: "[0,3,5]" becomes "0,3,5" here and yields 0, 3 and 5.
    if (!s.empty() && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    // The new list replaces the old one; it is not added to it.
    out.clear();
    while (!s.empty()) {
        const auto comma = s.find(',');
        int v = 0;
        // When no comma is left, find returns npos and substr takes the whole rest. An empty item
        // in the middle, as in "1,,2", fails in parseInt, whereas a trailing comma as in "4," ends
        // the loop with just 4.
        if (!parseInt(s.substr(0, comma), v)) return false;
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return true;
}

// Turns a pointer into the JSON type that fits it: number, boolean, string or array. A missing
// owner becomes null, so the key still shows up in the dump.
json fieldValue(const FieldRef& ref) {
    return std::visit(
        [](auto p) -> json {
            if constexpr (std::is_same_v<decltype(p), std::monostate>) return nullptr;
            else return *p;
        },
        ref);
}

// Pairs a view with the word scripts use for it. The same word is the key under "screens" in the
// dump.
struct ViewName {
    manager_views::View view;
    const char* name;
};
// Shared by the show command, its error message and the dump, so an entry added here reaches the
// three of them at once. Changing a name breaks scripts that use it.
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

// Markup is removed so the dump holds the words a player reads. A missing text object gives an
// empty string rather than a crash.
std::string shownText(const platform::Text* t) { return t ? platform::Text::stripMarkup(t->text()) : std::string(); }

// The shop as a player sees it: the page in view and every cell of this opening, by the index and
// the name "press M_ShopUI.cells[...]" takes.
json shopState() {
    json shop = json::object();
    M_ShopUI* s = M_UI::ins ? M_UI::ins->shopUI : nullptr;
    shop["shown"] = s && s->isShown();
    // Without a shop panel the result holds just "shown": false, so a reader of the dump must not
    // count on the other keys being there.
    if (!s) return shop;
    shop["page"] = s->page();
    shop["pages"] = s->pages().size();
    // The tips text is reported while it can be seen: its object must be active in the hierarchy
    // and its alpha above zero. Otherwise the value is empty even though the text object may still
    // hold old words.
    shop["tips"] = s->tips && s->tips->object().activeInHierarchy() && s->tips->alpha() > 0.f ? shownText(s->tips) : "";
    json cells = json::array();
    // Counted over the whole cell list, including cells out of view, so an index does not depend
    // on the page being shown; "inView" tells the two apart.
    int index = 0;
    for (const M_ShopItemCellUI* c : s->cells())
        cells.push_back({{"index", index++},
                         {"name", c->data.skin},
                         {"id", c->data.id},
                         {"coin", c->data.coin},
                         {"taskReward", c->data.isAdReward},
                         {"owned", c->isHave},
                         {"selected", c->isSelect},
                         {"inView", c->object().activeInHierarchy()}});
    shop["cells"] = cells;
    return shop;
}

// The task panel and the task record it shows.
json taskState() {
    const auto& d = game::M_PlayerData::getInstance();
    json tasks = json::object();
    M_TaskUI* t = M_UI::ins ? M_UI::ins->taskUI : nullptr;
    // The panel and the record are read separately: index, count and claimable come from the save
    // record and are filled in even when there is no panel.
    tasks["shown"] = t && t->isShown();
    tasks["index"] = d.TaskDoingIndex;
    tasks["count"] = d.TaskDoingCount;
    tasks["claimable"] = d.TaskCanGetMoney;
    const game::M_TaskItem* task = nullptr;
    // With no manager or an empty task list, task stays null and the fields below fall back to
    // empty text and a target of 0.
    if (M_SceneManager* m = mgr(); m && !m->configure.TaskItemConfigure.empty()) {
        const auto& list = m->configure.TaskItemConfigure;
        // Read without the wrap-around write GetCurrentTask makes: a dump changes nothing.
        task = &list[std::size_t(d.TaskDoingIndex >= 0 && d.TaskDoingIndex < int(list.size()) ? d.TaskDoingIndex : 0)];
    }
    // This describes the entry picked above, while "index" keeps the stored number. With three
    // configured tasks and a stored index of 3, "index" reads 3 but the label and target are those
    // of entry 0.
    tasks["task"] = task ? std::string(game::taskTypeLabel(task->taskType)) : std::string();
    tasks["target"] = task ? task->targetCount : 0;
    tasks["title"] = t ? shownText(t->title) : std::string();
    return tasks;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates.
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length. A continuation byte or an impossible
        // lead byte matches none of the patterns and gives 0, which is refused on the next line
        // together with a sequence cut off by the end of the text.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // Keeps the payload bits of the lead byte; the loop below appends six more from each
        // following byte. For E2 82 AC the steps are 0x2, 0x82 and 0x20AC.
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b >> 6) != 0x2) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Smallest code point that needs a sequence of n bytes, indexed by n. C0 80 decodes to 0,
        // below the 0x80 required for two bytes, so it is rejected as overlong. Index 0 is a
        // filler, since n is at least 1 here.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// "type TARGET TEXT": the target and the rest of the line, taken from the raw line since the text
// may hold blanks and "#".
bool splitTyped(std::string_view line, std::string& target, std::string& text) {
    auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    // Cuts the next run of non-blank characters off the front of line. The returned view stays
    // usable because only the view is shortened, not the text under it.
    auto word = [&] {
        std::size_t n = 0;
        while (n < line.size() && line[n] != ' ' && line[n] != '\t') ++n;
        std::string_view w = line.substr(0, n);
        line.remove_prefix(n);
        return w;
    };
    skipBlanks();
    if (word() != "type") return false;
    skipBlanks();
    // Copied into a string, as the target has to outlive the view of the line.
    target = std::string(word());
    skipBlanks();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // Blanks before the text have been skipped, but blanks at its end are kept and become part of
    // what is typed; just line endings are trimmed. From "type A.b  50 # off" the target is "A.b"
    // and the text is "50 # off".
    text = std::string(line);
    // A target that starts with "#" is a comment after a bare "type", so the command counts as
    // incomplete.
    return !target.empty() && target.front() != '#' && !text.empty();
}

} // namespace

// Everything from the first "#" on is dropped, even in the middle of a word, and the rest is split
// at whitespace. There is no quoting, so an argument cannot hold a blank or a "#". A blank line or
// a pure comment gives an empty verb, which runLine treats as success.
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

// The one place where the game advances, so the bot acts before each frame whichever command asked
// for it. A host that supplies its own frame function takes over the stepping; otherwise the
// engine moves on by the fixed kFrameSeconds. Once finished() is true this does nothing, which is
// why the loops that call it test finished() as well.
void ScenarioRunner::frame() {
    if (finished()) return;
    if (bot_) bot_->beforeFrame();
    if (host_.frame)
        host_.frame();
    else
        engine_.step(kFrameSeconds);
}

// Runs one line to completion, including any frames it takes, and returns false with error set
// when the line is malformed or the step fails. On success error is left as it was.
bool ScenarioRunner::runLine(std::string_view line, int lineNumber, std::string& error) {
    const Command c = tokenize(line);
    if (c.verb.empty()) return true;
    std::string why;
    // Returns false itself so that a branch can report and leave in one statement.
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    // Checks the exact argument count and leaves the usage text in why. The branches run this
    // before they index c.args, so it also guards those accesses.
    auto arity = [&](std::size_t n, const char* usage) {
        if (c.args.size() == n) return true;
        why = std::string("usage: ") + usage;
        return false;
    };

    if (c.verb == "wait") {
        if (!arity(1, "wait SECONDS")) return fail(why);
        float s = 0.f;
        if (!parseFloat(c.args[0], s) || s < 0.f) return fail("wait needs a number of seconds of 0 or more, not '" + c.args[0] + "'");
        // Rounded to the nearest whole frame: a wait worth 2.4 frames runs 2, and one shorter than
        // half a frame runs none.
        const long n = std::lround(double(s) / double(kFrameSeconds));
        // A window closed during a long wait ends it: the frames left would each do nothing.
        for (long i = 0; i < n && !finished(); ++i) frame();
        return true;
    }
    if (c.verb == "frames") {
        if (!arity(1, "frames N")) return fail(why);
        int n = 0;
        if (!parseInt(c.args[0], n) || n < 0) return fail("frames needs a whole number of 0 or more, not '" + c.args[0] + "'");
        for (int i = 0; i < n && !finished(); ++i) frame();
        return true;
    }
    if (c.verb == "press") {
        if (!arity(1, "press Class.field")) return fail(why);
        if (!press(c.args[0], why)) return fail(why);
        return true;
    }
    // Passes the raw line rather than c.args, because tokenize has already cut the text at "#" and
    // split it at blanks.
    if (c.verb == "type") {
        std::string target, text;
        if (!splitTyped(line, target, text)) return fail("usage: type Class.field TEXT");
        if (!type(target, text, why)) return fail(why);
        return true;
    }
    if (c.verb == "cash") {
        if (!cash(c.args, why)) return fail(why);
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
        // The value may be left out for a string field, which is how a script sets one to empty
        // text. For the other types a missing value is a usage error, as it is for a manager field
        // when no manager exists, since ref then yields monostate. A list written with blanks, as
        // in "0, 3", counts as two values and is refused here too.
        if (c.args.size() != 2 && !(c.args.size() == 1 && findField(c.args[0]) &&
                                    std::holds_alternative<std::string*>(findField(c.args[0])->ref())))
            return fail("usage: set Class.field VALUE");
        if (!set(c.args[0], c.args.size() == 2 ? c.args[1] : std::string(), why)) return fail(why);
        return true;
    }
    if (c.verb == "autoplay") {
        if (!arity(1, "autoplay on|off")) return fail(why);
        if (c.args[0] != "on" && c.args[0] != "off") return fail("autoplay takes on or off, not '" + c.args[0] + "'");
        // The bot is optional, so a well-formed command can still fail in a run that was started
        // without one.
        if (!bot_) return fail("no bot in this run");
        bot_->enabled(c.args[0] == "on");
        return true;
    }
    if (c.verb == "show") {
        if (!arity(2, "show VIEW on|off")) return fail(why);
        if (c.args[1] != "on" && c.args[1] != "off") return fail("show takes on or off, not '" + c.args[1] + "'");
        for (const auto& v : kViews)
            if (c.args[0] == v.name) {
                manager_views::show(v.view, c.args[1] == "on");
                return true;
            }
        // Reached when no name matched; the accepted names are gathered from the table so the
        // message stays in step with it.
        std::string names;
        for (const auto& v : kViews) names += std::string(names.empty() ? "" : ", ") + v.name;
        return fail("no view called '" + c.args[0] + "' (" + names + ")");
    }
    if (c.verb == "dump") {
        if (!arity(0, "dump")) return fail(why);
        out_ << dump() << '\n';
        // Flushed at once so that a program reading the output gets the dump while the script is
        // still running.
        out_.flush();
        return true;
    }
    if (c.verb == "screenshot") {
        if (!arity(1, "screenshot PATH")) return fail(why);
        // The host supplies this function, and its absence means there is no window to capture.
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
        // Hold and release both name Script as the holder, so the two commands act on the same
        // hold.
        auto& pause = engine_.applicationPause();
        if (c.args[0] == "on")
            pause.hold(platform::ApplicationPause::Script);
        else
            pause.release(platform::ApplicationPause::Script);
        return true;
    }
    return fail("unknown command '" + c.verb +
                "' (wait, frames, press, type, drag, set, show, autoplay, cash, dump, screenshot, ad, login, pause)");
}

// Numbers start at 1 and count blank and comment lines too, so an error points at the line as seen
// in an editor. Ending early because finished() became true is a success, not an error.
bool ScenarioRunner::run(std::istream& in, std::string& error) {
    std::string line;
    int number = 0;
    while (!finished() && std::getline(in, line)) {
        ++number;
        if (!runLine(line, number, error)) return false;
    }
    return true;
}

// Drives the ad network from the script. Each form is matched by its first word together with its
// argument count, so a known word with the wrong number of arguments falls through to the usage
// text at the end.
bool ScenarioRunner::ad(const std::vector<std::string>& args, std::string& why) {
    using platform::AdNetwork;
    AdNetwork& network = engine_.system<AdNetwork>();
    const std::size_t n = args.size();
    const std::string what = n ? args[0] : std::string();
    // Parses and range-checks in one go, bounds included. For "ad fill 2" the value parses but
    // exceeds 1, so why names the range and the rejected text.
    auto number = [&](const std::string& text, float low, float high, float& out) {
        if (parseFloat(text, out) && out >= low && out <= high) return true;
        why = "ad " + what + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
              ", not '" + text + "'";
        return false;
    };
    if (what == "next" && n >= 2) {
        const std::string& how = args[1];
        // The comma expression makes the call for its effect and then returns true, because the
        // result of next is not used as the answer.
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
        // The seconds are the last argument in both forms, with or without the word
        // "interstitial", so args[n - 1] serves both.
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
        // Checked before the close button is tried, so that a script hears "no ad is on screen"
        // rather than a misleading message about the button.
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
        // A false result has two meanings: a plain close was refused by the button, or confirm or
        // resume was given when no question was open.
        if (!ok) why = answer.empty() ? "ad close: the close button cannot be used yet" : "ad close: nothing is asked";
        return ok;
    }
    why = "usage: ad next complete|close|fail CODE|late-reward, ad fill P, ad length [interstitial] S, "
          "ad close [confirm|resume], ad load interstitial, ad show rewarded|interstitial";
    return false;
}

// Answers a login that the game has already started. Without one waiting, accept and cancel report
// failure, so a script must first press whatever opens the login.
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

// Goes through the same press code as the autoplay bot, so a script can only press what is shown,
// interactable and not covered. A false result comes with a reason naming the target.
bool ScenarioRunner::press(const std::string& name, std::string& why) {
    // Separates a misspelt name from a valid target that is absent from the scene at the moment,
    // which gets a different message below.
    if (!autoplay::knownPressTarget(name)) {
        why = "nothing to press called '" + name + "'";
        return false;
    }
    platform::Object* target = autoplay::findPressTarget(name);
    switch (autoplay::press(engine_, target)) {
    case autoplay::PressResult::Tapped:
    // Both ways of delivering the press count as success; a script is not told which was used.
    case autoplay::PressResult::Clicked: return true;
    case autoplay::PressResult::NotShown: why = name + " is not shown or not interactable"; return false;
    case autoplay::PressResult::Covered: why = name + " is covered by an open dialog"; return false;
    case autoplay::PressResult::NoTarget: why = name + " is not in the scene"; return false;
    }
    return false;
}

// Puts text into an input field as it stands. The checks run from the name to the text, the scene
// object, the field and its visibility, and nothing is changed until they have passed.
bool ScenarioRunner::type(const std::string& name, const std::string& text, std::string& why) {
    if (!autoplay::knownPressTarget(name)) {
        why = "nothing to type into called '" + name + "'";
        return false;
    }
    if (!validUtf8(text)) {
        why = "type: the text is not UTF-8";
        return false;
    }
    platform::Object* target = autoplay::findPressTarget(name);
    if (!target) {
        why = name + " is not in the scene";
        return false;
    }
    platform::InputField* field = autoplay::inputFieldOf(target);
    if (!field) {
        why = name + " is not a text field";
        return false;
    }
    // Tests the object of the field itself, since that is what receives the text, and not the
    // target the name led to.
    if (!autoplay::pressable(&field->object()) || !field->isActiveAndEnabled()) {
        why = name + " is not shown or not interactable";
        return false;
    }
    field->activate();
    field->insertText(text);
    return true;
}

bool ScenarioRunner::cash(const std::vector<std::string>& args, std::string& why) {
    using Tarnvale::Sdk::Gift::DataManager;
    const std::string what = args.empty() ? std::string() : args[0];
    int value = 0;
    // Fills value and checks it against inclusive bounds. A missing argument also ends up here,
    // with the "not '...'" part left off: "cash balance 20000" quotes the number, while a bare
    // "cash balance" names just the range.
    auto number = [&](int low, int high) {
        if (args.size() == 2 && parseInt(args[1], value) && value >= low && value <= high) return true;
        why = "cash " + what + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
              (args.size() == 2 ? ", not '" + args[1] + "'" : std::string());
        return false;
    };
    if (what == "balance") {
        if (!DataManager::IsBound()) {
            why = "cash balance: the reward SDK's store is not open in this run";
            return false;
        }
        // The badge's own ceiling is 10000; more is refused rather than quietly cut.
        if (!number(0, 10000)) return false;
        DataManager::GoldCoin(value);
        // The badge is told after the store has changed so that it can show the new amount; with
        // no badge on screen there is nothing to refresh.
        if (auto* badge = Tarnvale::Sdk::Gift::GiftMoneyUI::instance) badge->UpdateCoin();
        return true;
    }
    if (what == "shown") {
        if (!DataManager::IsBound()) {
            why = "cash shown: the reward SDK's store is not open in this run";
            return false;
        }
        if (!number(0, 1000000)) return false;
        DataManager::ShowTimesOfDay(value);
        return true;
    }
    if (what == "card") {
        if (!number(0, 2)) return false;
        Tarnvale::Sdk::Gift::GiftCardDialog::ShowCardDialog({}, value);
        return true;
    }
    if (what == "open" && args.size() == 2) {
        // Straight to one of the dialog's screens, to look at it whatever the stored flags and
        // the country's rules would lead to.
        using Tarnvale::Sdk::Gift::GiftCardDialog;
        const std::string& name = args[1];
        // The name is checked before anything is closed or any flag is touched, so a typo leaves
        // the screen as it was.
        if (name != "card" && name != "form" && name != "confirmation" && name != "submitted" && name != "warning" &&
            name != "ranking") {
            why = "cash open takes card, form, confirmation, submitted, warning or ranking, not '" + name + "'";
            return false;
        }
        // An open dialog is closed first so that the one looked up below comes from this command.
        if (GiftCardDialog::ins) GiftCardDialog::ins->Close();
        // The three flags are remembered before they are cleared and put back before the result is
        // examined. The early return for a missing dialog therefore leaves them restored, and the
        // screen methods further down run with the stored values in place.
        const bool hadSubmit = DataManager::HasSubmit(), hadConfig = DataManager::HasSubmitConfig(),
                   hadWarning = DataManager::ShowWarningUI();
        // The badge's routing with the flags cleared opens the cash-out card; the flags go back
        // as they were at once.
        DataManager::HasSubmit(false);
        DataManager::HasSubmitConfig(false);
        DataManager::ShowWarningUI(false);
        GiftCardDialog::ShowCardDetailDialog();
        DataManager::HasSubmit(hadSubmit);
        DataManager::HasSubmitConfig(hadConfig);
        DataManager::ShowWarningUI(hadWarning);
        GiftCardDialog* d = GiftCardDialog::ins;
        if (!d) {
            why = "cash open: the dialog did not open (no dialog template for this country?)";
            return false;
        }
        // "card" has no branch because the routing above has already put that card in front.
        if (name == "form") d->ShowSubmitUI();
        else if (name == "confirmation") d->ShowSubmitConfigUI();
        else if (name == "submitted") d->ShowSubmitSuccessUI();
        else if (name == "warning") d->ShowWarningUI();
        else if (name == "ranking") GiftCardDialog::showRankingList();
        return true;
    }
    why = "usage: cash balance CENTS | cash shown N | cash card 0|1|2 | "
          "cash open card|form|confirmation|submitted|warning|ranking";
    return false;
}

// Moves a finger sideways from the centre of the player's touch area, spread evenly over the given
// time, with a negative dx going the other way. It goes through the UI system's pointer calls, so
// the game receives it as touch input.
bool ScenarioRunner::drag(float dx, float seconds, std::string& why) {
    M_Player_Controller* pc = M_Player_Controller::ins;
    if (!pc || !pc->isActiveAndEnabled()) {
        why = "the player's touch area is not in the scene";
        return false;
    }
    auto& ui = engine_.system<platform::UiSystem>();
    constexpr int kFinger = 5;
    const platform::Vec2 start = autoplay::screenCentre(pc->object());
    // At least one step, even for 0 seconds, so that a move and a frame take place between finger
    // down and finger up.
    const long n = std::max(1L, std::lround(double(seconds) / double(kFrameSeconds)));
    ui.pointerDown(kFinger, start);
    for (long i = 1; i <= n && !finished(); ++i) {
        // Each position is worked out from the start rather than added to the last one, so
        // rounding does not build up and the last step lands on dx. With dx 100 over 4 frames the
        // offsets are 25, 50, 75 and 100. The move comes before the frame so that this frame sees
        // it.
        ui.pointerMove(kFinger, start + platform::Vec2(dx * float(i) / float(n), 0.f));
        frame();
    }
    // Runs even when the loop was cut short by finished(), so the finger is not left down.
    ui.pointerUp(kFinger, start + platform::Vec2(dx, 0.f));
    return true;
}

// Writes straight into the live field through the typed pointer from the table. The game gets no
// notice of the change, so code that shows the value picks it up when it next reads it.
bool ScenarioRunner::set(const std::string& name, const std::string& value, std::string& why) {
    const Field* f = findField(name);
    if (!f) {
        why = "cannot set '" + name + "': not a field of M_PlayerData or M_SceneManager";
        return false;
    }
    const FieldRef ref = f->ref();
    // The parser is chosen at compile time from the pointer type; the last branch is the list of
    // ints, the one alternative left over.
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
    // Saved after a successful change and just for fields of the save record; manager fields live
    // no longer than the manager.
    if (ok && f->save) game::M_PlayerData::save();
    return ok;
}

// Collects the state into one JSON object on a single line. Keys keep the order in which they are
// added here, so two dumps can be compared as text. Parts that do not exist come out as null,
// empty or 0 rather than being an error.
std::string ScenarioRunner::dump() const {
    json d = json::object();
    d["time"] = tidy(engine_.time());
    M_SceneManager* m = mgr();
    d["state"] = m ? std::string(gameStateName(m->GameState())) : std::string();
    json manager = json::object();
    for (const auto& f : fields()) {
        if (!f.dumped) continue;
        json v = fieldValue(f.ref());
        // Just floats are rounded; integers, booleans, strings and lists go in as they are.
        if (v.is_number_float()) v = tidy(v.get<double>());
        // Drops the class name: "M_SceneManager.speed" is listed as "speed".
        manager[f.name.substr(f.name.find('.') + 1)] = v;
    }
    if (m) manager["gameState"] = std::string(gameStateName(m->GameState()));
    manager["playDuration"] = M_SceneManager::playDuration;
    d["manager"] = manager;

    json save;
    // Prefers the stored text, so the dump shows what has been saved and not changes still waiting
    // in memory. Without a store, or before the first save, the record in memory is used instead.
    if (preferences_ && preferences_->hasKey(game::M_PlayerData::storeKey)) {
        // The false argument turns off exceptions: text that is not valid JSON gives a discarded
        // value, and the next line then shows the raw text in its place.
        save = json::parse(preferences_->getString(game::M_PlayerData::storeKey), nullptr, false);
        if (save.is_discarded()) save = preferences_->getString(game::M_PlayerData::storeKey);
    } else {
        save = json::parse(game::M_PlayerData::getInstance().toJson(), nullptr, false);
    }
    d["save"] = save;

    json player = json::object();
    M_Player_Controller* pc = M_Player_Controller::ins;
    // With no controller or no player object, "player" stays an empty object, so a reader should
    // test for "x" before using it.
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
            // The cache can still hold references to objects that are gone; these are skipped, so
            // the list may be shorter than the cache.
            if (!o || o->destroyed()) continue;
            const auto type = M_SceneManager::obstacleTypeOf(o);
            const platform::Vec3 p = o->position();
            // An object whose type cannot be told stays in the list with an empty type, since its
            // position is still useful.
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
    const json meta = drawAndDurianState();
    // These keys are placed at the top level beside the others, not under a heading of their own.
    // A key that matches an earlier one would replace its value, so the names must stay distinct.
    for (auto it = meta.begin(); it != meta.end(); ++it) d[it.key()] = it.value();
    d["shop"] = shopState();
    d["tasks"] = taskState();
    const json gift = giftState();
    for (auto it = gift.begin(); it != gift.end(); ++it) d[it.key()] = it.value();
    return d.dump();
}

} // namespace scenario
