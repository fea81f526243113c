#include "core/DataRefs.h"

XPLMDataRef simulatorPauseDataRef = nullptr;
