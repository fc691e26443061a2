#pragma once
// Template factories for the UI components. Type names are the class names: "Canvas",
// "RectTransform", "Image", "Text", "CanvasGroup", "Button", "Slider", "Scrollbar",
// "EventTrigger", "Animator". Fields that name other objects ("fillRect", "handleRect",
// "targetGraphic") are paths from the template's root.
namespace platform {

class ComponentRegistry;

void registerUiComponents(ComponentRegistry& registry);

} // namespace platform
