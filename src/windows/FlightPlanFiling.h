// Filing the File Flight Plan form into the flight: every field is checked first, so a
// refused filing leaves the flight as it was; then the departure airport (re-read, COM1
// following the tuned facility), the callsign, levels, route and plan are written and the
// departure side is set up by one of the commit ways (hand-picked runway, automatic
// runway and SID, plan only, in flight).
#pragma once

// The filing the form's Insert armed; its outcome is fileFlightPlanInsertAborted.
void FileFlightPlan_ExecuteInsert();
