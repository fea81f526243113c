// The comm panel is not built yet: it has no window to create or destroy.
#include "atc/ATCComm.h"

ATCComm atcComm;

void ATCComm::Init() {}

void ATCComm::Destroy() {}
