#pragma once
// UTF-8 text from outside (other players' names, a server's support address, what a player types
// or pastes) read one character at a time, and cleaned of what would garble or reorder the line it
// is shown in. Lengths count characters (code points), never bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

struct Decoded {
    char32_t cp = 0;
    std::size_t length = 0; // 0: the bytes at that place are not one well-formed character
};
// The character at byte `at` (< s.size()): overlong forms, surrogates, values past U+10FFFF, stray
// continuation bytes and sequences cut short are not characters.
Decoded decode(std::string_view s, std::size_t at);

// Control characters (C0, DEL, C1; line breaks and tabs among them), line and paragraph
// separators, the bidirectional marks, embeddings, overrides and isolates, and the byte-order mark.
bool garbles(char32_t cp);

// `text` without the characters above and without bytes that start no character, at most
// `maxCharacters` long. `dropped` (when given) counts the characters and stray bytes left out.
std::string clean(std::string_view text, std::size_t maxCharacters = std::string_view::npos,
                  std::size_t* dropped = nullptr);

bool continuation(unsigned char byte);
std::size_t characters(std::string_view s);
// Byte offset of character `n` (the end when there are fewer).
std::size_t byteOfCharacter(std::string_view s, std::size_t n);

} // namespace platform::utf8
