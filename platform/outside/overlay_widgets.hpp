#pragma once
// The few UI pieces the outside services' own windows are made of (the ad overlay, the login
// window), built in code on a root canvas of their own that draws above every game screen.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform::widgets {

// Above every screen of the game (whose canvases use small sorting orders).
inline constexpr int kOverlaySortingOrder = 30000;

// A root canvas at the game's 1080x1920 reference, kept across scene loads.
Object* canvas(Engine& engine, std::string name, int sortingOrder);
// A child filling its parent (anchors 0..1), or sized and placed by anchor and position.
Object* box(Object* parent, std::string name);
Object* box(Object* parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size);
Image* image(Object* at, Color color, std::string_view sprite = {}, Image::Type type = Image::Type::Simple);
Text* text(Object* at, std::string content, int fontSize, Color color, TextAnchor alignment = TextAnchor::MiddleCenter,
           bool bold = false);
// A button with a label child; `onClick` runs on a click. The label's size follows the button's
// height unless given.
Button* button(Object* parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, std::string label,
               Color back, std::function<void()> onClick, std::string_view sprite = "Sprites/UI/button_green",
               int fontSize = 0);

} // namespace platform::widgets
