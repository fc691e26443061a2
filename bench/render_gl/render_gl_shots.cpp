// Pictures of the game as the desktop draws it, for looking at: the idle road, the run, a fruit
// being cut, rampage, a death and the end line. The UI is not drawn (it is another painter's).
//
//     render_gl_shots [OUTPUT_DIR] [LEVEL] [SEED] [SKIN]
//                     (default /tmp/orchard-shots, the busiest level, 11, the first skin)
//
// LEVEL 0 is the busiest level; the seed picks the scenery (bamboo or forest) among the rest.
//
// It also writes gallery.png: every obstacle template in rows on the road in front of the camera.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawn_game.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/log.hpp"

namespace {

void shoot(render_bench::DrawnGame& g, const std::filesystem::path& dir, const std::string& name) {
    glFinish();
    const auto px = platform::gl::readPixels(render_bench::kWidth, render_bench::kHeight);
    const auto file = (dir / (name + ".png")).string();
    const auto s = g.renderer->lastStats();
    if (platform::gl::writePng(file, render_bench::kWidth, render_bench::kHeight, px))
        std::printf("%s  (draw calls %d, renderers %d, particles %d)\n", file.c_str(), s.drawCalls, s.instances, s.particles);
}

// Obstacles four to a row, standing on the road ahead of the player as the level build would
// place them.
void gallery(render_bench::DrawnGame& g, const std::filesystem::path& dir, const std::string& file,
             const std::vector<std::string>& names, float nearest) {
    auto& engine = *g.app->engine;
    const float z0 = M_Player_Controller::ins ? M_Player_Controller::ins->object().position().z : 0.f;
    std::vector<platform::Object*> made;
    int i = 0;
    for (const std::string& name : names) {
        platform::Object* o = engine.resources().instantiate("Prefabs/Obstacle/" + name);
        if (!o) continue;
        const int row = i / 4, col = i % 4;
        const bool onRoad = name == "Stone" || name.find("Lightning") != std::string::npos || name == "End";
        o->position({-2.1f + 1.4f * float(col), onRoad ? 0.f : 1.2f, z0 + nearest + 2.2f * float(row)});
        made.push_back(o);
        ++i;
    }
    for (int f = 0; f < 20; ++f) g.frame();
    shoot(g, dir, file);
    for (platform::Object* o : made) engine.destroy(o);
    g.frame();
}

void galleries(render_bench::DrawnGame& g, const std::filesystem::path& dir) {
    gallery(g, dir, "gallery", {"Apple",      "Banana",     "Dragon",      "Limon",
                                  "Mango",      "Mangosteen", "Orange",      "Pear",
                                  "Pineapple",  "Strawberry", "Sugarcane",   "Watermelon",
                                  "Stone",      "Bomb",       "Potion",      "GoldDurian",
                                  "Money",      "Money4",     "RewardLevelEntrance", "Lightning",
                                  "LeftMoveLightning", "Sugarcane18", "Money10", "End"}, 3.f);
    gallery(g, dir, "gallery_near", {"Watermelon", "Pineapple", "Banana", "Strawberry", "Lightning", "Stone", "Bomb",
                                     "ForwordMoveLightning"}, 1.f);
}

} // namespace

int main(int argc, char** argv) {
    platform::Log::setConsole(false);
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/orchard-shots";
    std::filesystem::create_directories(dir);
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 11;
    render_bench::DrawnGame g("shots", seed);
    if (!g.ok()) {
        std::fprintf(stderr, "render_gl_shots: no GL context, or the game did not boot\n");
        return 1;
    }
    auto& m = *M_SceneManager::ins;
    const int asked = argc > 2 ? std::atoi(argv[2]) : 0;
    const int level = asked > 0 ? asked : render_bench::busiestLevel(g, m);
    g.bot->enabled(true);
    g.bot->handleScreens = false;

    auto& data = game::M_PlayerData::getInstance();
    data.level = level;
    data.moneyPieces = 0;
    if (argc > 4) {
        // Worn as if bought: the shop's table says which knife and trail.
        data.selectSkinId = std::atoi(argv[4]);
        data.haveSkinId.push_back(data.selectSkinId);
    }
    m.GameState(GAMESTATE::IDLE);
    for (int i = 0; i < 30; ++i) g.frame();
    shoot(g, dir, "idle");
    galleries(g, dir);

    m.GameState(GAMESTATE::PLAY);
    for (int i = 0; i < 150; ++i) g.frame();
    shoot(g, dir, "running");

    // The frames just after a cut: pieces flying, juice.
    const int cuts = m.levelCutCount;
    for (int i = 0; i < 600 && m.levelCutCount == cuts && m.GameState() == GAMESTATE::PLAY; ++i) g.frame();
    for (int i = 0; i < 4; ++i) g.frame();
    shoot(g, dir, "cutting");
    for (int i = 0; i < 6; ++i) g.frame();
    shoot(g, dir, "cutting_later");

    if (m.GameState() == GAMESTATE::PLAY) {
        m.addPotionForLevel(100);
        for (int i = 0; i < 50; ++i) g.frame();
        shoot(g, dir, "rampage");
        for (int i = 0; i < 400 && M_Player_Controller::ins && M_Player_Controller::ins->Rampage(); ++i) g.frame();
    }

    // A death: the bot lets go and the run meets whatever is ahead.
    g.bot->enabled(false);
    for (int i = 0; i < 1200 && m.GameState() == GAMESTATE::PLAY; ++i) g.frame();
    for (int i = 0; i < 6; ++i) g.frame();
    shoot(g, dir, "death");

    // The end line, from a fresh run with the bot steering.
    render_bench::startRun(g, level, 0);
    g.bot->enabled(true);
    for (int i = 0; i < 20000 && m.GameState() == GAMESTATE::PLAY; ++i) {
        g.frame();
        if (m.GameState() != GAMESTATE::PLAY) break;
    }
    for (int i = 0; i < 20; ++i) g.frame();
    shoot(g, dir, m.GameState() == GAMESTATE::WINNER ? "winner" : "end_of_run");
    return 0;
}
