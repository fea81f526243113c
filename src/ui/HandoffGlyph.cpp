/*
 * Picks one row of a fixed table at random and keeps its style number in a global, 0 until then.
 */
#include "ui/HandoffGlyph.h"

#include "base/Log.h"
#include "base/Random.h"

#include <cstdio>
#include <cstdlib>

int muiHandoffGlyphStyle = 0;

namespace {
struct GlyphStyle {
    int style;
    const char* name;
};
constexpr GlyphStyle kStyles[] = {{1, "dot"},   {2, "diamond"},        {3, "square bullet"}, {5, "4-point star"},
                                  {6, "arrow"}, {7, "double chevron"}, {8, "exchange"}};
}  // namespace

void MUI_InitHandoffGlyph() {
    // The 7 must match the rows of kStyles.
    const GlyphStyle& chosen = kStyles[Random_Draw() % 7];
    muiHandoffGlyphStyle = chosen.style;
    LogRaw("Vorlane:HandoffGlyph this session = %d (%s)\n", chosen.style, chosen.name);
}
