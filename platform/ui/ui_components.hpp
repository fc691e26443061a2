#pragma once
// Template factories for the UI components. Type names are the class names: "Canvas",
// "RectTransform", "Image", "Text", "CanvasGroup", "Button", "Slider", "Scrollbar",
// "EventTrigger", "Animator", "InputField", "ScrollRect", "RectMask2D". Fields that name other objects ("fillRect", "handleRect",
// "targetGraphic") are paths from the template's root; those naming an element's own parts
// ("textComponent", "placeholder", "content", "viewport") are tried below the element first. An image's type is "imageType", since
// "type" names the component.
namespace platform {

class ComponentRegistry;

void registerUiComponents(ComponentRegistry& registry);

} // namespace platform
