/*
 * Places a UI element at a 3D anchored position; the overload for a plain object finds its
 * rectangle first and hands over to the one that sets it.
 */
#include "foundation/ui_extension.hpp"

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/rect_transform.hpp"

void UIExtension::SetAnchoredPosition3D(platform::Object& transform, const platform::Vec3& pos) {
    auto* rt = transform.getComponent<platform::RectTransform>();
    if (!rt) {
        platform::Log::error(platform::cat("SetAnchoredPosition3D: '", transform.path(), "' is not a UI element"));
        return;
    }
    // Dereferencing picks the RectTransform overload, so this is no recursion.
    SetAnchoredPosition3D(*rt, pos);
}

void UIExtension::SetAnchoredPosition3D(platform::RectTransform& transform, const platform::Vec3& pos) {
    transform.anchoredPosition3D(pos);
}
