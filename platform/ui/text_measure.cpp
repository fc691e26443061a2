/*
 * Places caret stops without real glyphs, stepping half the font size at each byte that is not a
 * UTF-8 continuation byte.
 */
#include "platform/ui/text_measure.hpp"

#include "platform/ui/graphics.hpp"

namespace platform {

void FixedAdvanceMeasure::caretStops(const Text& text, std::string_view utf8, std::vector<float>& stops) const {
    const float advance = float(text.fontSize()) * 0.5f;
    stops.clear();
    stops.push_back(0.f);
    float x = 0.f;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) stops.push_back(x += advance);
}

} // namespace platform
