#pragma once
// A flip-book on a UI image: shows its sprites one after another at a fixed frame rate, by itself,
// once the object is active. At most one sprite advances per engine frame, and a frame longer than
// a second drops the time gathered so far rather than skipping ahead.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/graphics.hpp"

namespace platform {
class ComponentRegistry;
}

class UIImagAnimation : public platform::Component {
public:
    int Framerate = 10;       // frames per second; 0 never advances
    bool IsLoop = true;       // start again after the last sprite
    bool IsSetSnap = false;   // resize the image to each sprite's native size
    std::string AtlasName;    // scene data only
    std::vector<std::shared_ptr<const platform::Sprite>> sprites;
    int curIndex = 0;         // the next sprite to show
    float curRate = 0.f;      // seconds gathered towards the next sprite
    platform::Weak<platform::Image> mImage;

protected:
    void start() override;
    void update() override;
};

// Template factory "UIImagAnimation": Framerate, IsLoop, IsSetSnap, AtlasName, sprites (sprite
// resource paths), mImage (path of the image's object from the template root; the own image when absent).
void registerUIImagAnimation(platform::ComponentRegistry& registry);
