#include "ui/HudText.h"

#include "base/Settings.h"

#include "XPLMGraphics.h"

#include <cstddef>

namespace {

struct Offset {
    int dx, dy;
};

void drawCopies(const Offset* offsets, int count, int x, int y, const char* text) {
    float black[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
        XPLMDrawString(black, x + offsets[i].dx, y + offsets[i].dy, text, nullptr, xplmFont_Proportional);
}

}  // namespace

void DrawStringHUD(const float rgba[4], int x, int y, const char* text, float) {
    if (!text || !rgba) return;
    static const Offset kCross[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static const Offset kShadow[1] = {{1, -1}};
    static const Offset kRing[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static const Offset kDeepShadow[1] = {{2, -2}};
    switch (hudOutlineMode) {
        case 0:
            break;
        case 1:
            drawCopies(kCross, 4, x, y, text);
            break;
        case 2:
            drawCopies(kShadow, 1, x, y, text);
            break;
        case 3:
            drawCopies(kRing, 8, x, y, text);
            break;
        case 4:
            drawCopies(kDeepShadow, 1, x, y, text);
            drawCopies(kCross, 4, x, y, text);
            break;
        default:
            return;
    }
    float rgb[3] = {rgba[0], rgba[1], rgba[2]};
    XPLMDrawString(rgb, x, y, text, nullptr, xplmFont_Proportional);
}

std::string HudText_FitWidth(const std::string& text, float room) {
    const auto width = [](const std::string& s) {
        return XPLMMeasureString(xplmFont_Proportional, s.c_str(), static_cast<int>(s.size()));
    };
    if (width(text) <= room) return text;
    // The first n bytes with ".." after them fit: the prefixes grow wider with their
    // length, so the longest that fits is found by doubling n past it and then halving the
    // step, measuring a few prefixes no longer than twice the one shown, whatever the
    // text's length.
    const auto fits = [&](std::size_t n) { return width(text.substr(0, n) + "..") <= room; };
    std::size_t low = 0, high = 16;
    while (high < text.size() && fits(high)) {
        low = high;
        high *= 2;
    }
    if (high > text.size()) high = text.size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    // Whole characters only: a cut inside one goes back to its lead byte.
    while (low > 0 && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) --low;
    return text.substr(0, low) + "..";
}
