/*
 * Keeps the main colour in its own field and other named colours in a map, and uses one flag to
 * decide whether a slot must copy its material before handing it out for editing.
 */
#include "platform/render/material.hpp"

namespace platform {

void Material::setColor(std::string_view name, const Color& c) {
    // The main colour never enters colors_, and color(c) bumps version_ itself.
    if (name == mainColorName) {
        color(c);
        return;
    }
    auto it = colors_.find(name);
    if (it == colors_.end()) colors_.emplace(std::string(name), c);
    else it->second = c;
    ++version_;
}

Color Material::getColor(std::string_view name, Color fallback) const {
    if (name == mainColorName) return color_;
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

bool Material::hasColor(std::string_view name) const {
    return name == mainColorName || colors_.find(name) != colors_.end();
}

Material& MaterialSlot::instance() {
    if (!owned_) {
        auto mine = material_ ? material_->copy() : std::make_shared<Material>();
        if (material_) mine->name(material_->name() + " (Instance)");
        material_ = std::move(mine);
        owned_ = true;
    }
    return *material_;
}

void MaterialSlot::own(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // Null leaves the flag false, so the next instance() makes a default material rather than
    // dereferencing null.
    owned_ = material_ != nullptr;
}

void MaterialSlot::share(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // Clearing the flag makes the next instance() copy `m` first.
    owned_ = false;
}

} // namespace platform
