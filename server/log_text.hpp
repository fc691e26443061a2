#pragma once
// Text from a request, made safe to print on one log line or a terminal: whoever reads the log
// must never see a line the server did not write, colours or cursor moves from escape codes, or
// text turned around by a direction override.
#include <string>
#include <string_view>

namespace reward_server {

// The rule: printable ASCII stays (a backslash doubles), well-formed UTF-8 letters stay, and every
// other byte or character is written as an escape: control bytes and bytes of broken UTF-8 as
// \xNN, C1 controls, line and paragraph separators and bidirectional marks, embeddings, overrides
// and isolates as \u{NNNN}. The result is plain text of one line that reads back unambiguously.
std::string logSafe(std::string_view text);

// True when the code point is one of those logSafe() escapes although it is valid UTF-8.
bool invisibleControl(char32_t c);

} // namespace reward_server
