#include "core/DeveloperMode.h"

bool developerDEBUG = false;
