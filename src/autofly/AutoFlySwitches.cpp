/*
 * Gives the switch declared extern in the header its one definition, off from program load.
 */
#include "autofly/AutoFlySwitches.h"

bool autoFlyOnStartFeatureEnabled = false;
