#pragma once
// Where the caret can stand in a one-line text: the x of every code point boundary, in the
// text's canvas units from its left edge. Editing logic asks this; the window's painter installs
// one that measures with the very glyphs and kerning it draws, so a caret placed by a tap sits
// where the character is drawn. Without a painter (headless) every code point is half the font
// size wide, which keeps tests deterministic.
#include <string_view>
#include <vector>

namespace platform {

class Text;

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // stops gets one value per code point boundary of `utf8` (its size + 1 for n code points),
    // the first 0; laid out in one line with no markup, in `text`'s font, size and style.
    virtual void caretStops(const Text& text, std::string_view utf8, std::vector<float>& stops) const = 0;
};

class FixedAdvanceMeasure : public TextMeasure {
public:
    void caretStops(const Text& text, std::string_view utf8, std::vector<float>& stops) const override;
};

} // namespace platform
