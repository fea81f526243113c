// The automated flight and the traffic-provider readers are not built yet.
#include "autofly/AutoFlyServices.h"

bool gEnableTrafficProviderSupport = true;

void AutoFlyOrchestration_Init(bool) {}

void ChecklistDialog_Init() {}

void VFT_Init() {}

void Clearance_Init() {}
