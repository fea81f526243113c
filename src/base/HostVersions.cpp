#include "base/HostVersions.h"

int fDV_XPlaneVersion = 0;
int XPLMVersion = 0;
int HostID = 0;
