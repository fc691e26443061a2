#pragma once
// The game manager's views of the screens, reached through the UI root while one exists.
#include "game/manager/manager_views.hpp"

namespace screens {

// One for the process: it reads M_UI::ins on every call, so it is installed while a UI root lives.
manager_views::Views& uiViews();

} // namespace screens
