#include "display/NavDisplay.h"

void NavDisplay_LoadPosition(const char*, const char*) {}

void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved) {
    left = 0;
    top = 0;
    saved = false;
}

// No window yet: nothing to show, hide or destroy.
void NavDisplay_Toggle() {}
void NavDisplay_Destroy() {}
