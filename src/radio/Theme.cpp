#include "radio/Theme.h"

#include "core/Settings.h"

void ApplyTheme(int id) { themeId = id; }
