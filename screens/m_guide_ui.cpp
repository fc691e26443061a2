/*
 * Shows the screen from which a level is started, with the path of nearby levels and the keys
 * held. Showing starts endless animations and rebuilds path and keys from the player data; hiding
 * stops the animations and puts the scroll and tip back. A press on the start area moves the game
 * to PLAY and hides the screen, while the skip button only opens another screen.
 */
#include "screens/m_guide_ui.hpp"

#include <algorithm>
#include <string>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/scene/m_event_trigger_helper.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"

void M_GuideUI::OnFirstStart() {
    if (!listening_) {
        listening_ = true;
        // PointerDown, not a click, so play begins as soon as the finger lands.
        if (Btn_Start)
            M_EventTriggerHelper::AddTriggersListener(Btn_Start, platform::EventTriggerType::PointerDown,
                                                      [this](platform::PointerEventData&) { OnStartPress(); });
        if (Btn_Skip) Btn_Skip->onClick().add([this] { OnSkipClick(); }, this);
    }
    showSkip(false);
}

void M_GuideUI::OnStartPress() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    const GAMESTATE state = m->GameState();
    // Play begins only from IDLE or after a completed revive; a second tap once PLAY is set does
    // nothing.
    if (state != GAMESTATE::IDLE && state != GAMESTATE::REVIVECOMPLETE) return;
    screens::playAudio(AUDIOTYPE::StartGame);
    m->GameState(GAMESTATE::PLAY);
    setShown(false);
    const auto& d = screens::data();
    M_SDK::EventLog(EVENTLOG::StartGame,
                    M_SDK::Attributes{{"level", std::to_string(d.level)}, {"SkinId", std::to_string(d.selectSkinId)}});
}

void M_GuideUI::OnSkipClick() {
    if (M_UI::ins) M_UI::Show(M_UI::ins->skipUI, true);
}

// The button rests at 0.8 and pulses towards 0.9. The old tween is stopped on both showing and
// hiding, so pulses do not pile up.
void M_GuideUI::showSkip(bool show) {
    if (!Btn_Skip) return;
    platform::Object& o = Btn_Skip->object();
    o.localScale(platform::Vec3(0.8f));
    screens::stopTweens(&o);
    o.setActive(show);
    if (show) screens::pulse(o, 0.9f, 1.f);
}

void M_GuideUI::OnShown() {
    if (Scroll) {
        TC.kill();
        // Runs back and forth for ever, 2 s each way, so OnHidden has to kill it.
        TC = platform::tw::value(*Scroll, 1.f, 2.f).ease(platform::Ease::InOutQuad).loops(-1, platform::LoopType::Yoyo);
    }
    if (Tip) screens::pulse(Tip->object(), 1.1f, 1.f);
    RefreshLevelPath();
    RefreshKeys();
}

void M_GuideUI::OnHidden() {
    showSkip(false);
    TC.kill();
    if (Scroll) Scroll->value(0.f);
    if (Tip) {
        screens::stopTweens(&Tip->object());
        Tip->object().localScale(platform::Vec3(1.f));
    }
    if (Btn_Skip) screens::stopTweens(&Btn_Skip->object());
}

void M_GuideUI::RefreshKeys() {
    if (!Keys) return;
    const int held = screens::data().keyNum;
    // With 2 keys held, children 0 and 1 are lit; more keys than children lights them all.
    for (int i = 0; i < Keys->childCount(); ++i) Keys->child(i)->setActive(i < held);
}

namespace {

platform::Text* textOf(platform::Object* o) {
    return o ? o->getComponentInChildren<platform::Text>(true) : nullptr;
}

// Up to three digits at the node's full size; longer numbers shrink so they stay inside it.
void fitLevelNumber(platform::Text& t, platform::Object& node, int number) {
    const std::string digits = std::to_string(number);
    const float width = platform::RectTransform::of(node).sizeDelta().x;
    t.text(digits);
    // A node 100 wide gives size 36 for up to three digits (110 / 3) and 27 for four.
    t.fontSize(int(width * 1.1f / float(std::max<std::size_t>(digits.size(), 3))));
}

// One node of the path: its picture, and the number or the key, whichever the level earns.
void dressNode(platform::Object& node, const SpritePtr& icon, int number, const platform::Color& color) {
    if (auto* img = node.getComponent<platform::Image>()) img->sprite(icon);
    const bool keyLevel = number % M_SceneManager::KeyLevel == 0;
    if (platform::Object* num = node.findChild("LevelNum")) {
        if (auto* t = num->getComponent<platform::Text>()) {
            fitLevelNumber(*t, node, number);
            t->color(color);
        }
        num->setActive(!keyLevel);
    }
    if (platform::Object* key = node.findChild("KeyIcon")) key->setActive(keyLevel);
}

} // namespace

void M_GuideUI::RefreshLevelPath() {
    if (!KeyLevelInfo) return;
    // Found by name, because its sibling index changes below.
    platform::Object* current = KeyLevelInfo->findChild("3");
    if (!current) return;
    const int n = KeyLevelInfo->childCount();
    const int level = screens::data().level;
    // The current node goes back to where the layout put it before each showing; only the first two
    // levels move it down the row, and a later level must not inherit that move.
    if (designIndex_ < 0) designIndex_ = current->siblingIndex();
    current->siblingIndex(designIndex_);
    // Levels rise from the last child to the first. With 5 children, level 1 takes index 4 and
    // level 2 index 3, so no node is left to show a level below 1.
    if (level <= 2) current->siblingIndex(std::clamp(n - level, 0, n - 1));
    const int at = current->siblingIndex();

    // The distance from the current node gives the number: on level 7 at index 2, indexes 1 and 0
    // show 8 and 9, while 3 and 4 show 6 and 5.
    for (int i = at - 1; i >= 0; --i) dressNode(*KeyLevelInfo->child(i), nextIcon, level + (at - i), nextColor);
    // From level 3 on the layout's own index applies, so at most two nodes may follow the current
    // one, or level 3 would show a level 0.
    for (int i = at + 1; i < n; ++i) dressNode(*KeyLevelInfo->child(i), passIcon, level - (i - at), passColor);

    if (auto* img = current->getComponent<platform::Image>()) img->sprite(currentIcon);
    const bool keyLevel = level % M_SceneManager::KeyLevel == 0;
    if (platform::Object* num = current->findChild("LevelNum")) {
        if (auto* t = num->getComponent<platform::Text>()) {
            fitLevelNumber(*t, *current, level);
            t->color(currentColor);
        }
        num->setActive(!keyLevel);
    }
    // Here the key carries the level number itself, since LevelNum is hidden on a key level.
    if (platform::Object* key = current->findChild("Key")) {
        if (auto* t = textOf(key)) t->text(std::to_string(level));
        key->setActive(keyLevel);
    }
}
