// Until the rail step is built the provider has no rail target: a taxi mode holds where it
// stands with its warning, and the parking is never reached.
#include "autofly/AutoFlyTaxiRailStep.h"

bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget*, const AutoFlyLifecycleGuidanceChoice&, bool, bool) { return false; }

bool AutoFlyProvider_TaxiParkingReached() { return false; }
