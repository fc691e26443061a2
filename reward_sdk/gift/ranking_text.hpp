#pragma once
// Names and texts of the ranking list come from other players through the server: before they
// are shown they lose what could break a row (line breaks and other control characters,
// right-to-left overrides that would flip the rest of the row, bytes that are not UTF-8), and
// long names are cut. Lengths count characters (code points), never bytes, so a cut never splits
// a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace Tarnvale::Sdk::Gift::RankingText {

// Without control characters (C0, DEL, C1), line and paragraph separators, the bidirectional
// marks, embeddings, overrides and isolates, byte-order marks, and anything not UTF-8.
std::string Clean(std::string_view text);
std::size_t Characters(std::string_view utf8);
// The first `keep` characters followed by "..." when `text` has at least `atLeast` characters;
// otherwise the text whole.
std::string Cut(std::string_view text, std::size_t atLeast, std::size_t keep);

// A podium place: a name longer than 8 characters shows its first 7 and "...".
std::string PodiumName(std::string_view name);
// A list row: a name of 12 characters or more shows its first 10 and "...".
std::string RowName(std::string_view name);

} // namespace Tarnvale::Sdk::Gift::RankingText
