#pragma once
// What text from a client may hold, and how text is shown to the operator.
//
// The rule for text a client sends (header values, strings in a body): valid UTF-8 without
// control characters (U+0000-U+001F, U+007F-U+009F), bidirectional formatting characters
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) or line and paragraph separators
// (U+2028, U+2029). Anything else is refused whole, never cleaned: a cleaned e-mail address or
// payment account would pay someone else.
//
// Whatever the operator's terminal prints (admin tables, stored before these checks or not) goes
// through escapeForTerminal, which shows the same characters, invalid bytes and the backslash as
// escapes, so nothing stored can move the cursor, recolour the screen or reorder a line.
#include <string>
#include <string_view>

namespace reward_server {

bool isCleanText(std::string_view text);

// Invalid bytes and C0 controls as \xNN, other refused characters as \u{NNNN}, "\" as "\\".
std::string escapeForTerminal(std::string_view text);

} // namespace reward_server
