/*
 * Spreads the active children evenly about the container's centre along one axis. Positions are
 * worked out afresh from sibling order and spacing, so nothing is remembered between calls.
 */
#include "screens/row_layout.hpp"

#include <vector>

#include "platform/core/object.hpp"
#include "platform/ui/rect_transform.hpp"

void RowLayout::Layout() {
    platform::Object& row = object();
    // Hidden children take no place, so what is shown stays centred (two keys of three).
    std::vector<platform::Object*> shown;
    for (platform::Object* c : row.children())
        if (c->activeSelf()) shown.push_back(c);
    const int n = int(shown.size());
    // Three children at spacing 150 start at -150 and get -150, 0 and 150; two get -75 and 75.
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
        platform::RectTransform::of(*shown[std::size_t(i)]).anchoredPosition(at);
    }
}
