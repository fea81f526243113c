#include "base/DeveloperMode.h"

bool developerDEBUG = false;
