// What openal_plugin holds, read by the tests through xpsim_test_openal_state().
#pragma once

struct OpenAlPluginState {
    void* context = nullptr;  // the ALCcontext it plays in
    bool adopted = false;     // it found that context current at start and shares it
    unsigned source = 0, buffer = 0;
    // Checks, with its context made current for the moment: the source and buffer still
    // exist, the buffer is still on the source and the source still plays.
    bool (*intact)() = nullptr;
};
