// The arrival tower's calls after landing.
//
// The exchange is not built yet: the call is never made.
#pragma once

class pilot;

// The tower's call once the aircraft has landed: welcome, vacate instruction, contact
// ground or taxi to parking, or the wrong-runway remark, with its readback.
void Tower_RunwayVacated(pilot* flight);
