// What a build of the plugin may add to its start and stop. The shipped plugin adds nothing:
// the functions below find nothing installed and do nothing. The test build's own file
// (test-build/) installs its start and stop from a static initialiser, before the simulator
// calls XPluginStart; the tests that run the start in their own process install theirs.
#pragma once

struct StartExtension {
    // In XPluginStart, after the random generator is seeded and before anything reads the
    // developer and feature switches.
    void (*start)();
    // In XPluginStop, before the plugin's own commands are let go.
    void (*stop)();
};

// Keeps ext (a second call replaces the first).
void StartExtension_Install(const StartExtension& ext);
void StartExtension_RunStart();
void StartExtension_RunStop();
