// Connecting the base to the subsystems above it. The base (src/base/) never includes a
// subsystem's header; where it must reach one (on-screen texts into the overlays, the theme
// and the remembered window positions kept in settings.ini, whether the local language
// model can run, the stop of the plugin when a flight plan is cancelled), it calls a hook, and this connects each hook to its subsystem. Start-up
// runs it first thing; running it again changes nothing.
#pragma once

void ConnectHooks();
