// Feature switches of the automated flight.
#pragma once

// AutoFly engaged by itself after start-up; false and never set, so the setting
// autoFlyOnStart is always forced off.
extern bool autoFlyOnStartFeatureEnabled;
