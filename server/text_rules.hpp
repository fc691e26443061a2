#pragma once
// What text from a client may hold, and how text is shown to the operator.
//
// The rule for text a client sends (header names and values, strings in a body): valid UTF-8
// without C0 controls or DEL and without any of the characters logSafe() escapes (C1 controls,
// bidirectional marks, embeddings, overrides and isolates, line and paragraph separators, the
// zero-width no-break space). Text that breaks it is refused whole, never cleaned: a cleaned
// e-mail address or payment account would pay someone else.
//
// Whatever the operator's terminal prints (admin tables, rows stored before these checks
// included) goes through logSafe() of server/log_text.hpp, as log lines do, so nothing stored can
// move the cursor, recolour the screen or reorder a line.
#include <string>
#include <string_view>

namespace reward_server {

bool isCleanText(std::string_view text);

} // namespace reward_server
