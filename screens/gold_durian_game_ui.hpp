#pragma once
// The gold durian bonus game. Only its place under the UI root exists yet.
#include "screens/screen_component.hpp"

class GoldDurianGameUI : public ScreenComponent {};
