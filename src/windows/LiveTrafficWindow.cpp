#include "windows/LiveTrafficWindow.h"

#include "base/Log.h"

void CreateLiveTrafficDialog() { LogRaw("Vorlane: the live-traffic window is not available yet\n"); }
