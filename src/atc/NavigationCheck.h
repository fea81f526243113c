// The navigation check and the holding-point checks the main tick drives.
//
// The checks are not built yet: until they are, nothing is checked and no controller
// speaks unasked.
#pragma once

class pilot;

// At most every 0.2 s: the dialog reconciler, overlays, hand-offs, controllers, waypoints.
void NaviCheck_CheckNavigation(pilot* flight);
// Once a second while not at a holding point: whether the aircraft reached one.
void CheckIsOnHoldingPoint(pilot* flight);
// Once a second at a holding point: the hand-off to the tower.
void CheckHoldingPointTowerHandoff(pilot* flight);
