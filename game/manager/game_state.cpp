/*
 * Gives the enumerator names of the game state and scenery kind as text; neither switch has a
 * default, so a value outside its enumeration reaches the empty string at the end.
 */
#include "game/manager/game_state.hpp"

std::string_view gameStateName(GAMESTATE state) {
    switch (state) {
    case GAMESTATE::IDLE: return "IDLE";
    case GAMESTATE::PLAY: return "PLAY";
    case GAMESTATE::WINNER: return "WINNER";
    case GAMESTATE::REVIVE: return "REVIVE";
    case GAMESTATE::REVIVECOMPLETE: return "REVIVECOMPLETE";
    case GAMESTATE::FAIL: return "FAIL";
    }
    return "";
}

std::string_view peripheryName(PERIPHERY kind) {
    switch (kind) {
    case PERIPHERY::Forest: return "Forest";
    case PERIPHERY::Bamboo: return "Bamboo";
    case PERIPHERY::Length: return "Length";
    }
    return "";
}
