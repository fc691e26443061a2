/*
 * Plays a list of sprites on an image like a flipbook, and builds such a player from template
 * JSON. The registered factory reads the fields, reporting bad ones and carrying on with defaults,
 * and puts off finding a named image. start() fills in an image if none was set, and update() then
 * gathers frame time and swaps in the next sprite whenever a step's worth has built up.
 */
#include "foundation/ui_imag_animation.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/template_fields.hpp"

// An image already set by the template wins; otherwise the one on this same object is used, and if
// there is none update() does nothing.
void UIImagAnimation::start() {
    if (!mImage) mImage = getComponent<platform::Image>();
}

void UIImagAnimation::update() {
    platform::Image* image = mImage.get();
    if (!image || sprites.empty()) return;
    const int count = int(sprites.size());
    if (curIndex >= count && !IsLoop) return; // the last sprite stays for good
    // curIndex is the sprite to show next, so after the last of 4 it is 4 and wraps to 0. A
    // negative start wraps too: -1 becomes 3.
    curIndex %= count;
    if (curIndex < 0) curIndex += count;

    curRate += engine().deltaTime();
    // More than a second of stored time is thrown away, so a long stall shows no burst of sprites
    // afterwards.
    if (curRate > 1.0f) curRate = 0.f;
    // A frame rate of 0 makes the step endless, so nothing ever advances.
    const float step = Framerate == 0 ? std::numeric_limits<float>::infinity() : 1.f / float(Framerate);
    if (!(curRate > step)) return;
    // The remainder carries over to keep the pace even: at Framerate 10 the step is 0.1, so 0.112
    // stored shows one sprite and leaves 0.012. At most one sprite changes per update.
    curRate = step > 0.f ? curRate - step : 0.f;

    image->sprite(sprites[curIndex]);
    if (IsSetSnap) image->setNativeSize();
    ++curIndex;
}

namespace {
constexpr const char* kUIImagAnimationFields[] = {"Framerate", "IsLoop", "IsSetSnap", "AtlasName", "sprites", "mImage"};
} // namespace

void registerUIImagAnimation(platform::ComponentRegistry& registry) {
    using nlohmann::json;
    registry.add("UIImagAnimation",
                 [](platform::Object& o, const json& j, platform::BuildContext& ctx) -> std::unique_ptr<platform::Component> {
                     namespace f = platform::fields;
                     auto where = [&](const char* key, const char* what) {
                         platform::Log::error(platform::cat(ctx.source(), ": UIImagAnimation on '", o.name(), "': field '",
                                                            key, "' ", what));
                     };
                     platform::TemplateFields(j, o, ctx, "UIImagAnimation").complainAboutUnknown(kUIImagAnimationFields);
                     auto a = std::make_unique<UIImagAnimation>();
                     if (j.contains("Framerate") && !j["Framerate"].is_number_integer())
                         where("Framerate", "should be a whole number; using 10");
                     // The contains() test must come first, since operator[] on a const json needs
                     // the key to exist.
                     a->Framerate = j.contains("Framerate") && j["Framerate"].is_number_integer() ? j["Framerate"].get<int>() : 10;
                     for (const char* key : {"IsLoop", "IsSetSnap"})
                         if (j.contains(key) && !j[key].is_boolean()) where(key, "should be true or false; using the default");
                     a->IsLoop = f::value<bool>(j, "IsLoop", true);
                     a->IsSetSnap = f::value<bool>(j, "IsSetSnap", false);
                     a->AtlasName = f::text(j, "AtlasName");
                     if (auto it = j.find("sprites"); it != j.end()) {
                         if (!it->is_array()) {
                             where("sprites", "should be a list of sprite paths");
                         } else {
                             for (const auto& p : *it) {
                                 auto sprite = p.is_string() ? ctx.engine().resources().sprite(p.get<std::string>()) : nullptr;
                                 if (!sprite) {
                                     where("sprites", p.is_string() ? "names a missing sprite; it is left out"
                                                                    : "holds something that is not a path; left out");
                                     // Skipping shortens the list: four paths with one missing
                                     // play as a cycle of three.
                                     continue;
                                 }
                                 a->sprites.push_back(std::move(sprite));
                             }
                         }
                     }
                     const std::string image = f::text(j, "mImage");
                     if (!image.empty()) {
                         UIImagAnimation* raw = a.get();
                         platform::BuildContext* c = &ctx;
                         const std::string source = ctx.source(), name = o.name();
                         // The image is looked up later because its object may not be built yet.
                         // The strings are copied, while raw stays valid after the return, as
                         // moving the unique_ptr does not move the component.
                         ctx.defer([raw, c, image, source, name] {
                             platform::Object* target = c->find(image);
                             auto* img = target ? target->getComponent<platform::Image>() : nullptr;
                             if (img) raw->mImage = img;
                             else platform::Log::error(platform::cat(source, ": UIImagAnimation on '", name, "': field 'mImage' names '",
                                                                     image, "', which has no image"));
                         });
                     }
                     return a;
                 },
                 kUIImagAnimationFields);
}
