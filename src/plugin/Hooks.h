// Connecting the layers' hooks. A folder of src/ uses only the folders below it; where a
// lower one must reach a higher one (on-screen texts into the overlays, the theme and the
// remembered window positions kept in settings.ini, whether the local language model can
// run, the stop of the plugin, the automated flight's answers, the hand-off focus of the
// toolkit's windows, the flight-plan index's observer, the dialogs and the parking map the
// logic opens, the navigation run's panels and deferred searches, the windows the overlays
// reach), it calls a hook it owns, and this connects each hook to the code above it.
// docs/ARCHITECTURE.md lists them. Start-up runs it first thing; running it again changes
// nothing.
#pragma once

void ConnectHooks();
