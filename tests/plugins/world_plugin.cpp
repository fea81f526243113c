// Test plugin for the host's drawing and scenery. It links no GL library: its gl* calls
// must resolve against the host process, as in the real simulator.
//
// XPluginEnable makes a window that draws a solid quad and a string (see
// WorldPluginState.h), a Y probe, and loads "xpsim_test/marker.obj" from the sim root.
// The test calls the exported functions below (as this plugin, through the host's
// plugin context) to place instances on the ground the usual way: world to local, probe
// the terrain, instance at the hit. Nothing is released in XPluginStop, so the host must
// clean up after it.
#include <GL/gl.h>

#include <cstring>

#include "WorldPluginState.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMInstance.h"
#include "XPLMScenery.h"

namespace {

WorldPluginState state;

void draw(XPLMWindowID, void*) {
    ++state.drawCalls;
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
    glColor3f(state.quadRgb[0], state.quadRgb[1], state.quadRgb[2]);
    glBegin(GL_QUADS);
    glVertex2i(state.quad[0], state.quad[3]);
    glVertex2i(state.quad[2], state.quad[3]);
    glVertex2i(state.quad[2], state.quad[1]);
    glVertex2i(state.quad[0], state.quad[1]);
    glEnd();
    XPLMDrawString(state.textRgb, state.textX, state.textY, state.text, nullptr, state.textFont);
}

int click(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }
void key(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}
XPLMCursorStatus cursor(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }
int wheel(XPLMWindowID, int, int, int, int, void*) { return 0; }
int rightClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) WorldPluginState* xpsim_test_world_state() { return &state; }

// An instance of the marker on the terrain under lat/lon, with one dataref value.
extern "C" __attribute__((visibility("default"))) void* xpsim_test_world_add_instance(double lat, double lon,
                                                                                      float heading, float value) {
    if (!state.object || !state.probe) return nullptr;
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(lat, lon, 0.0, &x, &y, &z);
    XPLMProbeInfo_t hit;
    std::memset(&hit, 0, sizeof hit);
    hit.structSize = sizeof hit;
    state.lastProbeResult =
        XPLMProbeTerrainXYZ(state.probe, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), &hit);
    if (state.lastProbeResult != xplm_ProbeHitTerrain) return nullptr;
    const char* datarefs[] = {"xpsim_test/world/beacon", nullptr};
    XPLMInstanceRef inst = XPLMCreateInstance(state.object, datarefs);
    if (!inst) return nullptr;
    XPLMDrawInfo_t pos;
    pos.structSize = sizeof pos;
    pos.x = hit.locationX;
    pos.y = hit.locationY;
    pos.z = hit.locationZ;
    pos.pitch = 0;
    pos.heading = heading;
    pos.roll = 0;
    XPLMInstanceSetPosition(inst, &pos, &value);
    return inst;
}

// Drops the plugin's own load of the marker; its instances keep theirs.
extern "C" __attribute__((visibility("default"))) void xpsim_test_world_release_object() {
    if (state.object) XPLMUnloadObject(state.object);
    state.object = nullptr;
}

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "World test plugin");
    std::strcpy(sig, "xpsim.test.world");
    std::strcpy(desc, "Draws with OpenGL and places objects on the terrain");
    return 1;
}

PLUGIN_API void XPluginStop(void) {}

PLUGIN_API int XPluginEnable(void) {
    XPLMCreateWindow_t params;
    std::memset(&params, 0, sizeof params);
    params.structSize = sizeof params;
    params.left = state.windowRect[0];
    params.top = state.windowRect[1];
    params.right = state.windowRect[2];
    params.bottom = state.windowRect[3];
    params.visible = 1;
    params.drawWindowFunc = draw;
    params.handleMouseClickFunc = click;
    params.handleKeyFunc = key;
    params.handleCursorFunc = cursor;
    params.handleMouseWheelFunc = wheel;
    params.handleRightClickFunc = rightClick;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerFlightOverlay;
    state.window = XPLMCreateWindowEx(&params);
    state.probe = XPLMCreateProbe(xplm_ProbeY);
    state.object = XPLMLoadObject("xpsim_test/marker.obj");
    return 1;
}

PLUGIN_API void XPluginDisable(void) {}

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
