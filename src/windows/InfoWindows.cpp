// The information windows are not built yet: nothing opens.
#include "windows/InfoWindows.h"

int warningIsOpen = 0;

void CreateWelcomeDialog() {}
