// The Options window.
//
// The window is not built yet: it never opens, so optionsWinIsOpen stays 0 and
// muiOpt_llmStatus stays negative.
#pragma once

#include "ui/MuiWindow.h"

// The Options window's record.
extern MUI_Window muiOptionsWin;

// 1 while the Options window is open.
extern int optionsWinIsOpen;
// Element index of the language-model status label, negative when there is none.
extern int muiOpt_llmStatus;

// Sets the language-model status label's text and colour.
void Options_SetLlmStatus(const char* text, const float rgb[3]);
// Highlights the local-model row with the given tag (101 upwards).
void Options_HighlightModelRow(int tag);

// Opens the Options window; the geometry arguments are not used.
void CreateOptionsWinControl(int left, int top, int right, int bottom);
