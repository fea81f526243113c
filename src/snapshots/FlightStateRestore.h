// Flight-state snapshots: what the core needs to know of a restore.
#pragma once

// Set while a snapshot is being applied.
extern bool flightStateRestoreInProgress;
