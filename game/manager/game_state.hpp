#pragma once
// The game state, the hub of the run loop, and the roadside scenery kinds.
#include <string_view>

enum class GAMESTATE : int {
    IDLE = 0,           // a level is built, the player stands at its start
    PLAY = 1,           // the player runs
    WINNER = 2,         // the end line was reached and the level is won
    REVIVE = 3,         // the player died; the revive offer is pending
    REVIVECOMPLETE = 4, // revived, waiting for a touch to run on
    FAIL = 5,           // the level is lost
};

enum class PERIPHERY : int {
    Forest = 0,
    Bamboo = 1,
    Length = 2, // number of kinds
};

std::string_view gameStateName(GAMESTATE state);
std::string_view peripheryName(PERIPHERY kind);
