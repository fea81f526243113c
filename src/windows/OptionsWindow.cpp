#include "windows/OptionsWindow.h"

MUI_Window muiOptionsWin;
int optionsWinIsOpen = 0;
int muiOpt_llmStatus = -1;

// No window, so no label or row to change.
void Options_SetLlmStatus(const char*, const float[3]) {}
void Options_HighlightModelRow(int) {}

void CreateOptionsWinControl(int, int, int, int) {}
