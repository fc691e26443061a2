// Pictures of the real screens as the UI painter draws them, for looking at while working on the
// layout or the painter (not shipped): boots the game headless as orchard-run does, draws the 3D
// view and the UI into a hidden GL context (540×960 unless told) and writes the frames a scenario
// names.
//
//   ui_shots [--flat] [--size WxH] OUT_DIR [SCENARIO_FILE]
//
// --flat leaves the 3D view out (the UI over a plain sky colour); --size draws a window of that
// many pixels (1080x1920: the reference canvas at full size). Besides the scenario commands,
// a few lines show widgets no scenario reaches: "toast TEXT" (the fading toast, 3 s), "banner
// TEXT" (the reward banner with the coin) and "show SCREEN" / "hide SCREEN" for a screen field of
// the UI root (shopUI, taskUI, prizeDrawUI, freeSkinUI, skipUI, appraiseUI, goldDurianGameUI, ...)
// and "ranking" (the ranking list; "ranking login" presses its login button).
// Without a file it runs a tour: the loading screen, the home screen, the HUD in a run, the
// revive offer, the end screen after a failure and after a win. "screenshot NAME.png" writes
// OUT_DIR/NAME.png.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "app/script/scenario_runner.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/log.hpp"
#include "platform/render/gl/gl_util.hpp"
#include "platform/render/gl/scene_renderer.hpp"
#include "platform/render/render_world.hpp"
#include "platform/ui/gl/ui_painter.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_tips_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace fs = std::filesystem;

namespace {

const char* kTour = R"(# the loading screen fills its bar for 3 s
# level 6 has a bomb in the middle lane early on: a finger that never moves meets it
set M_PlayerData.level 6
frames 2
screenshot loading_start.png
wait 1.5
screenshot loading_half.png
wait 2.2
screenshot idle.png
press M_GuideUI.Btn_Start
wait 2
screenshot play.png
wait 8
screenshot revive.png
press M_ReviveUI.btn_No
frames 3
screenshot end_fail.png
wait 2
screenshot end_fail_later.png
press M_EndUI.btn_No
wait 1
set M_PlayerData.level 2
frames 3
press M_GuideUI.Btn_Start
autoplay on
wait 40
autoplay off
screenshot end_win.png
wait 2
screenshot end_win_later.png
wait 3
screenshot end_win_3s.png
toast Ads loading failed, Please try again later.
wait 0.4
screenshot toast.png
toast 广告加载失败，请稍后再试。奖励将在视频播放完成后发放。
wait 0.4
screenshot toast_cjk.png
banner +500
wait 0.4
screenshot banner.png
wait 2.5
show appraiseUI
wait 0.4
screenshot appraise.png
)";

platform::Component* screenNamed(M_UI& ui, const std::string& name) {
    const std::pair<const char*, platform::Component*> screens[] = {
        {"idleUI", static_cast<platform::Component*>(ui.idleUI)},
        {"endUI", static_cast<platform::Component*>(ui.endUI)},
        {"reviveUI", static_cast<platform::Component*>(ui.reviveUI)},
        {"guideUI", static_cast<platform::Component*>(ui.guideUI)},
        {"shopUI", static_cast<platform::Component*>(ui.shopUI)},
        {"skipUI", static_cast<platform::Component*>(ui.skipUI)},
        {"appraiseUI", static_cast<platform::Component*>(ui.appraiseUI)},
        {"taskUI", static_cast<platform::Component*>(ui.taskUI)},
        {"goldDurianUI", static_cast<platform::Component*>(ui.goldDurianUI)},
        {"goldDurianGameUI", static_cast<platform::Component*>(ui.goldDurianGameUI)},
        {"prizeDrawUI", static_cast<platform::Component*>(ui.prizeDrawUI)},
        {"freeSkinUI", static_cast<platform::Component*>(ui.freeSkinUI)},
    };
    for (auto& [n, c] : screens)
        if (name == n) return c;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    bool flat = false;
    int width = 540, height = 960;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--flat") {
            flat = true;
        } else if (std::string(argv[i]) == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 ||
                height > 4096) {
                std::cerr << "--size wants WIDTHxHEIGHT, e.g. 1080x1920\n";
                return 2;
            }
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.empty() || args.size() > 2) {
        std::cerr << "usage: ui_shots [--flat] [--size WxH] OUT_DIR [SCENARIO_FILE]\n";
        return 2;
    }
    const fs::path out = args[0];
    fs::create_directories(out);
    std::string script = kTour;
    if (args.size() > 1) {
        std::ifstream in(args[1]);
        if (!in) {
            std::cerr << "cannot read " << args[1] << "\n";
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        script = ss.str();
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::Log::setConsole(false);

    platform::gl::OffscreenContext context(width, height);
    if (!context.ok()) {
        std::cerr << "no GL context\n";
        return 1;
    }
    platform::gl::UiPainter painter;

    const fs::path data = fs::temp_directory_path() / ("orchard-ui-shots-" + std::to_string(::getpid()));
    fs::remove_all(data);
    orchard::CliOptions o;
    o.headless = true;
    o.dataDir = data.string();
    o.seed = 5;
    std::string error;
    auto app = orchard::boot(o, error);
    if (!app) {
        std::cerr << "boot: " << error << "\n";
        return 1;
    }
    if (!flat) {
        auto& world = app->engine->system<platform::RenderWorld>();
        world.screenSize(width, height);
        auto renderer = std::make_unique<platform::gl::SceneRenderer>();
        renderer->viewport(width, height);
        world.setBackend(std::move(renderer));
    }
    orchard::startGame(*app);
    auto bot = std::make_unique<autoplay::AutoplayBot>(*app->engine);
    auto& ui = app->engine->system<platform::UiSystem>();
    if (auto borders = app->engine->resources().text("Sprites/sprite_borders"))
        painter.spriteBorders(platform::gl::parseSpriteBorders(*borders));
    ui.screen({width, height, 160.f});

    scenario::ScenarioRunner runner(*app->engine, std::cout, &app->stores->preferences, bot.get());
    scenario::ScenarioRunner::Host host;
    host.frame = [&] { app->engine->step(scenario::kFrameSeconds); };
    host.screenshot = [&](const std::string& name, std::string& why) {
        if (flat) {
            glClearColor(0.55f, 0.78f, 0.95f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } // else the frame holds the 3D view the last step drew
        painter.draw(ui, width, height);
        const auto& s = painter.stats();
        std::printf("%-24s graphics %3zu drawn %3zu calls %2zu vertices %5zu texts %3zu glyphs %4zu faces %2zu atlas %4d "
                    "(%zu sprites, %llu resets), own textures %zu (%.2f MB)\n",
                    name.c_str(), s.graphics, s.drawn, s.drawCalls, s.vertices, s.textLayouts, s.glyphs, s.fontFaces,
                    s.atlasSize, s.atlasSprites, (unsigned long long)s.atlasResets, s.ownTextures,
                    double(s.spriteBytes) / (1024.0 * 1024.0));
        if (!platform::gl::writePng((out / name).string(), width, height, platform::gl::readPixels(width, height))) {
            why = "cannot write";
            return false;
        }
        return true;
    };
    runner.host(host);
    std::istringstream in(script);
    bool ran = true;
    int number = 0;
    for (std::string line; ran && std::getline(in, line);) {
        ++number;
        if (line.rfind("toast ", 0) == 0) {
            M_TipsUI::Toast(line.substr(6), 3.f);
        } else if (line.rfind("banner ", 0) == 0) {
            RewardTipsUI::ShowBanner(app->engine->resources().sprite("Sprites/UI/coin"), line.substr(7));
        } else if (line.rfind("show ", 0) == 0 || line.rfind("hide ", 0) == 0) {
            platform::Component* screen = M_UI::ins ? screenNamed(*M_UI::ins, line.substr(5)) : nullptr;
            if (!screen) {
                std::cerr << "line " << number << ": no screen " << line.substr(5) << "\n";
                ran = false;
            } else {
                M_UI::Show(screen, line[0] == 's');
            }
        } else if (line == "ranking" || line == "ranking login") {
            // The ranking list on its own, over the UI root, until a dialog holds it; "ranking
            // login" presses its login button.
            using Tarnvale::Sdk::Gift::RankingListUI;
            if (line == "ranking login") {
                if (RankingListUI::instance && RankingListUI::instance->btn_login) RankingListUI::instance->btn_login->click();
            } else if (RankingListUI::instance) {
                RankingListUI::instance->object().setActive(true);
            } else if (M_UI::ins) {
                app->engine->resources().instantiate("Gift/RankingListUI", &M_UI::ins->object());
            }
        } else if (!runner.runLine(line, number, error)) {
            std::cerr << error << "\n";
            ran = false;
        }
    }
    bot.reset();
    app.reset();
    fs::remove_all(data);
    return ran ? 0 : 1;
}
