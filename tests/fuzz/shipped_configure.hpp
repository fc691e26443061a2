#pragma once
// The configure table we ship, read once: the layout targets place their items at its speeds and
// lengths, which is what a level file meets in the game.
#include <fstream>
#include <iterator>
#include <string>

#include "game/data/tables.hpp"

namespace fuzz {

inline const game::M_Configure& shippedConfigure()
{
    static const game::M_Configure table = [] {
        std::ifstream in(ORCHARD_FUZZ_ASSET_DIR "/configure.json", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return game::parseConfigure(text).value_or(game::M_Configure{});
    }();
    return table;
}

} // namespace fuzz
