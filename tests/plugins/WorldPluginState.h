// What world_plugin draws and holds, shared with the host tests through
// xpsim_test_world_state().
#pragma once

struct WorldPluginState {
    // The window (no decoration, flight-overlay layer) and what its draw callback draws,
    // in global boxels; a test may change these before running a frame.
    void* window = nullptr;
    int windowRect[4] = {100, 600, 700, 100};  // left, top, right, bottom
    int quad[4] = {200, 400, 320, 300};        // solid quad: left, top, right, bottom
    float quadRgb[3] = {1.0f, 0.0f, 1.0f};
    char text[64] = "World plugin 42";
    int textX = 220, textY = 500;
    int textFont = 0;  // xplmFont_Basic
    float textRgb[3] = {1.0f, 1.0f, 0.0f};
    int drawCalls = 0;
    // Scenery: a probe and the object "xpsim_test/marker.obj" (NULL when the test did not
    // write it before loading the plugin), both made in XPluginEnable.
    void* probe = nullptr;
    void* object = nullptr;
    int lastProbeResult = -1;
};
