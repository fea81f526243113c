/*
 * Clears by assigning a default-constructed record, so the header's initializers decide the
 * values.
 */
#include "base/AutoFlyOperationalState.h"

void AutoFlyOperationalState_Init(AutoFlyOperationalState& state) { state = AutoFlyOperationalState{}; }
