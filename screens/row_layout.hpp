#pragma once
// Places the shown children of a container in a row by their sibling order, centred on the container,
// so moving a child in the order moves it on the screen (the guide's level path does that).
#include "platform/core/component.hpp"

class RowLayout : public platform::Component {
public:
    enum class Direction { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

    float spacing = 150.f; // centre to centre, in the container's units
    Direction direction = Direction::LeftToRight;

    // Places the children now (it also runs every frame, after the update hooks).
    void Layout();

protected:
    void lateUpdate() override { Layout(); }
    void onEnable() override { Layout(); }
};
