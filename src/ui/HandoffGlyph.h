// The toolkit's handoff glyph style, chosen at random at start-up and for every window.
#pragma once

extern int muiHandoffGlyphStyle;

void MUI_InitHandoffGlyph();
