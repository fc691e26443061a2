#include "screens/row_layout.hpp"

#include "platform/core/object.hpp"
#include "platform/ui/rect_transform.hpp"

void RowLayout::Layout() {
    platform::Object& row = object();
    const int n = row.childCount();
    const float first = -0.5f * float(n - 1) * spacing;
    for (int i = 0; i < n; ++i) {
        const float offset = first + float(i) * spacing;
        platform::Vec2 at(0.f);
        switch (direction) {
        case Direction::LeftToRight: at.x = offset; break;
        case Direction::RightToLeft: at.x = -offset; break;
        case Direction::TopToBottom: at.y = -offset; break;
        case Direction::BottomToTop: at.y = offset; break;
        }
        platform::RectTransform::of(*row.child(i)).anchoredPosition(at);
    }
}
