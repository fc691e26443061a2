#pragma once
// The asset check: every mistake in the shipped data that the game would otherwise only meet in
// the middle of a run (a level that never ends, a draw that never finishes, a speed that divides
// by zero, an obstacle without a template). Run by the --validate-assets switch and by the tests.
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {
class Resources;
}

namespace game {

struct Problem {
    std::string file;    // resource path without extension ("Levels/12", "configure")
    std::string message; // what is wrong, in words a content author can act on
};

std::vector<Problem> validateAssets(platform::Resources& resources);

// Prints each problem as "file: message" and a closing summary line; returns the number found.
int printAssetProblems(platform::Resources& resources, std::ostream& out);

} // namespace game
