#pragma once
// Template factories for every screen component, so the UI layout data can name them. The type
// name is the class name ("M_EndUI"); fields that name texts, buttons, images or containers are
// paths from the component's own object ("Panel/btn_No"), or from the template's root when they
// start with '/'; sprite fields are sprite resource paths ("Sprites/UI/coin"), and a sprite that is
// not there yet is simply none.
namespace platform {
class ComponentRegistry;
}

void registerScreenComponents(platform::ComponentRegistry& registry);
// The same, under the name the scene assembly calls.
void registerScreensComponents(platform::ComponentRegistry& registry);
