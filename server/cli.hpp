#pragma once
// Command line of the reward-server program: serving, and the operator's admin commands.
#include <iosfwd>
#include <string>
#include <vector>

namespace reward_server {

// Runs the program with its arguments (without the program name). Serving blocks until SIGINT or
// SIGTERM; admin commands print their tables to `out`. Returns the exit code: 0 done, 1 failed,
// 2 wrong usage.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same, with `in` for what the admin command reads (an operator's new password).
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const std::string& host);

// "HOST:PORT" or "[V6]:PORT"; false when it is neither or the port is not 0..65535.
bool parseListen(const std::string& text, std::string& host, int& port);

} // namespace reward_server
