// The shipped data as the game reads it: the asset check passes, the scene has the objects the
// run relies on, and every template the layouts and the shop name is there with the parts its
// behaviour needs.
#include <gtest/gtest.h>

#include <sstream>

#include "game/data/asset_validator.hpp"
#include "game/data/m_shop_item_cell.hpp"
#include "game/data/obstacle_type.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/renderer.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

using game::OBSTACLETYPE;

// Each test gets a fresh game. dir stands before game because members are built in order and game
// takes it; they are destroyed in reverse, so the directory object outlives the game.
struct Shipped : ::testing::Test {
    e2e::DataDir dir{"assembly"};
    e2e::Game game{dir};
    platform::Resources& res() { return game.engine().resources(); }
};

TEST_F(Shipped, AssetCheckFindsNothing) {
    std::ostringstream out;
    // The collected text is printed only on a failure, where it names the problems.
    EXPECT_EQ(game::printAssetProblems(res(), out), 0) << out.str();
}

TEST_F(Shipped, SceneHasThePlayerTreeCameraAndManager) {
    // ASSERT is used where a null would be dereferenced further on; EXPECT lets the remaining
    // parts be checked in the same run.
    ASSERT_NE(M_SceneManager::ins, nullptr);
    ASSERT_NE(M_Player_Controller::ins, nullptr);
    platform::Object* player = M_Player_Controller::ins->player();
    ASSERT_NE(player, nullptr);
    for (const char* child : {"Entity", "TrailingFx", "DieFx", "WinnerFx", "CollideFx", "LightningFx", "InvincibleFx"})
        EXPECT_NE(player->findChild(child), nullptr) << child;
    platform::Object* entity = M_Player_Controller::ins->Entity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->tag(), "Player"); // obstacles answer only to the player's tag
    EXPECT_NE(entity->getComponent<platform::Collider>(), nullptr);
    EXPECT_NE(game.engine().find("Main Camera"), nullptr);
    EXPECT_EQ(M_SceneManager::ins->DefaultCameraFx.size(), 3u);
    EXPECT_TRUE(M_SceneManager::ins->MoneyCameraFx.get());
    // What follows looks at things the running scene builds, chunks and the player's skin, so it
    // gets three frames first.
    for (int i = 0; i < 3; ++i) game.frame();
    EXPECT_EQ(M_SceneManager::ins->chunksCache.size(), std::size_t(M_SceneManager::ins->chunkNum));
    EXPECT_GT(M_SceneManager::ins->roadLength, 0.f);
    // The skin routine put a model under Entity and a trail under TrailingFx.
    EXPECT_GT(entity->childCount(), 0);
    EXPECT_GT(player->findChild("TrailingFx")->childCount(), 0);
}

TEST_F(Shipped, EveryObstacleTemplateCarriesWhatItsBehaviourNeeds) {
    // The table of names drives the test: a type added there needs a template of the same name
    // under Prefabs/Obstacle.
    for (const auto& entry : game::obstacleTypeNames) {
        const std::string path = "Prefabs/Obstacle/" + std::string(entry.name);
        platform::Object* o = res().instantiate(path);
        ASSERT_NE(o, nullptr) << path;
        auto* obstacle = o->getComponent<M_Obstacle>();
        ASSERT_NE(obstacle, nullptr) << path;
        // Catches a template copied from another obstacle whose type was left as it was.
        EXPECT_EQ(obstacle->obstacleType, entry.type) << path;
        bool trigger = false;
        // One trigger among the object's colliders is enough; the others may be solid.
        for (auto* c : o->getComponents<platform::Collider>()) trigger = trigger || c->isTrigger();
        EXPECT_TRUE(trigger) << path << ": a trigger on the object itself";
        const OBSTACLETYPE t = entry.type;
        // The parts of a fruit are found by position, so their order in the template matters:
        // child 0 starts shown, child 1 starts hidden and holds the pieces, each with a Rigidbody
        // of its own.
        if (game::isFruit(t)) {
            ASSERT_GE(o->childCount(), 2) << path;
            EXPECT_TRUE(o->child(0)->activeSelf()) << path;
            EXPECT_FALSE(o->child(1)->activeSelf()) << path << ": pieces wait for the cut";
            ASSERT_GT(o->child(1)->childCount(), 0) << path;
            for (auto* piece : o->child(1)->children())
                EXPECT_NE(piece->getComponent<platform::Rigidbody>(), nullptr) << path << " " << piece->name();
        }
        if (t == OBSTACLETYPE::Stone) { EXPECT_NE(o->getComponentInChildren<platform::MeshShatter>(true), nullptr); }
        if (t == OBSTACLETYPE::Money) { EXPECT_GE(o->childCount(), 1); }
        // These two need exactly 4 and 10 children, while plain Money needs at least one.
        if (t == OBSTACLETYPE::Money4) { EXPECT_EQ(o->childCount(), 4); }
        if (t == OBSTACLETYPE::Money10) { EXPECT_EQ(o->childCount(), 10); }
        if (t == OBSTACLETYPE::Lightning) {
            ASSERT_GE(o->childCount(), 1);
            EXPECT_NE(o->find("Bolt/Sprite"), nullptr);
        }
        if (!obstacle->decals.empty()) {
            EXPECT_GE(obstacle->decals.size(), 4u) << path;
            for (const auto& d : obstacle->decals) {
                auto tex = res().texture(d);
                ASSERT_NE(tex, nullptr) << d << ": decal textures are drawn at build time";
                // The first seven characters of the texture's name must read as a colour, as
                // #ff8800 would.
                EXPECT_TRUE(platform::parseHtmlColor(tex->name.substr(0, 7)).has_value()) << d;
            }
        }
        for (const char* fx : {"destroyFx", "cutFx"}) {
            const std::string& p = std::string(fx) == "cutFx" ? obstacle->cutFx : obstacle->destroyFx;
            // An empty path means the obstacle names no such effect and is skipped; a path that is
            // given has to load.
            if (!p.empty()) { EXPECT_NE(res().loadTemplate(p), nullptr) << path << " " << fx << " " << p; }
        }
        // Removed before the next template comes, so the obstacles do not pile up in the scene.
        game.engine().destroy(o);
    }
    // One frame after the destroys, so that trouble in removing the objects shows up within this
    // test.
    game.frame();
}

TEST_F(Shipped, EveryShopItemHasItsSkinAndTrail) {
    const auto& items = M_SceneManager::ins->shopItemCells;
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(items.empty());
    for (const auto& item : items) {
        EXPECT_NE(res().loadTemplate("ShopItem/Skin/" + item.skin), nullptr) << item.skin;
        auto trail = res().loadTemplate("ShopItem/TrailingFX/" + item.trailingFX);
        EXPECT_NE(trail, nullptr) << item.trailingFX;
    }
    // Instantiated and not just loaded, because the particle system is looked for on a real object
    // and its children.
    platform::Object* fallback = res().instantiate("ShopItem/TrailingFX/fx_trail");
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback->getComponentInChildren<platform::ParticleSystem>(true), nullptr);
}

} // namespace
