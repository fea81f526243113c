// The ground approvals as the rest of the plugin sees them: twins of the flight object's
// flags of the same names, set together with them by the exchanges that grant them.
#pragma once

// 1 once ground approved the engine start-up; 0 after the flight reset.
extern int isEngStartApproved;
// 1 once ground approved the push-back; 0 after the flight reset.
extern int isPBApproved;
// 1 once the taxi clearance was read back; 0 after the flight reset or when a new
// clearance withdraws it.
extern int isTaxiingApproved;
