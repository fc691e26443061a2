/*
 * Passes the arguments after the program name to runCli and returns its result.
 */
#include <iostream>

#include "server/cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return reward_server::runCli(args, std::cout, std::cerr);
}
