// The dialog reconciler: keeps the radio box's request buttons in step with the flight.
//
// The reconciler is not built yet: until it is, forcing a re-evaluation changes nothing.
#pragma once

// Makes the next reconciliation rebuild the request buttons.
void DialogReconciler_ForceReeval();
// Brings the request buttons in step with the flight now (after a frequency change).
void DialogReconciler_Tick();
