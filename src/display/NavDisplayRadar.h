// The nav display's weather radar layer: the simulator's own EFIS weather radar, read back
// from one side's texture at most once an antenna sweep, reduced to a grid of intensity
// blocks and drawn as the outlines of the intensity areas, ahead of where the aircraft was
// when the picture was taken.
//
// The cockpit's radar is left as the user (or the aircraft's own systems) set it: a side
// whose radar is on is read as it is, at its own range. Only when neither side's radar is
// on does the layer switch one on, once, and it switches it off again when the layer
// stops (the nav display hidden or closed, a reset, the plugin's stop) unless someone
// else changed it meanwhile. Nothing else of the EFIS is written, the map range never.
// Main thread only (the read-back needs the simulator's OpenGL context of a draw callback).
#pragma once

#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMGraphics.h"

struct NavDisplayMapView;

constexpr int kNavRadarDatarefs = 26;

struct NavDisplayRadarCache {
    bool lookedUp = false;
    XPLMGetTexture_f getTexture = nullptr;  // null: no radar textures in this simulator
    XPLMDataRef datarefs[kNavRadarDatarefs] = {};
    int settingsPushed = 0;  // 6 once the layer has chosen its side (and switched it on if off)
    float pushTime = 0.0f;   // when the radar was switched on (or the side chosen)
    // The radar the layer switched on itself (the index of that side's EFIS_weather_on), -1
    // for none; userValuesSaved while the user's value waits in userValues to go back.
    int switchedOn = -1;
    bool userValuesSaved = false;
    float userValues[kNavRadarDatarefs] = {};
    int side = 0;               // the texture kind read: xplm_Tex_Radar_Pilot or _Copilot, 0 none yet
    float sweepSeconds = 0.0f;  // one antenna sweep: no two read-backs closer together
    long readbacks = 0;         // texture read-backs since load
    long gridBuilds = 0;        // block grids built since load

    // The stored capture.
    int texture = 0, width = 0, height = 0;
    bool stored = false;
    int returns = 0;  // pixels whose red exceeds 2
    int maxRed = 0;
    float captureTime = 0.0f;
    float readbackTime = 0.0f;  // the last read-back, stored or not
    double anchorLat = 0.0, anchorLon = 0.0;
    float anchorHeading = 0.0f;  // true heading at capture time
    float rangeNm = 0.0f;
    int rangeSel = 0;
    std::vector<unsigned char> pixels;  // RGBA as read, width x height x 4, row 0 at the aircraft
    bool coloured = false;              // the picture is the EFIS map's colours, not raw strength
    int blockSize = 6;
    int gridW = 0, gridH = 0;
    std::vector<int> blockMax;    // largest red per block, row by row
    std::vector<int> blockClass;  // 0..4 per block

    // A read-back on its way through the pixel buffer: asked for on one draw, taken in on a
    // later one. What the picture is of, and where and when it was taken.
    bool pending = false;
    int pendingTexture = 0, pendingWidth = 0, pendingHeight = 0;
    bool pendingHadCapture = false;  // a capture with returns was stored when it was asked for
    float pendingTime = 0.0f;
    double pendingLat = 0.0, pendingLon = 0.0;
    float pendingHeading = 0.0f, pendingRangeNm = 0.0f;
    int pendingWaits = 0;       // draws that found it not arrived yet
    long pixelBufferReads = 0;  // read-backs made through the pixel buffer since load
};

extern NavDisplayRadarCache navDisplayRadar;

// The return strength (0..255) of one pixel of the EFIS map's coloured radar picture, from
// the colour stripe's hue: green, yellow, red and magenta grow in strength; black and grey
// are no return.
int NavDisplay_RadarStrengthOfColour(int red, int green, int blue);

// The intensity class of a red value: 4 above 149, 3 above 89, 2 above 34, 1 above 2, else 0.
int NavDisplay_RadarClass(int red);
// The class's outline colour (red, green, blue in 0..1); black for class 0.
void NavDisplay_RadarColour(int radarClass, float rgb[3]);

// Looks up XPLMGetTexture through findSymbol (null: the simulator has no radar textures)
// and the EFIS datarefs. The layer does this itself on its first draw.
void NavDisplay_RadarLookUp(void* (*findSymbol)(const char* name));

// Looks up the OpenGL pixel buffer functions through findGL (null, or a function that finds
// none of them: every read-back is made at once, into memory). The layer does this itself,
// with the platform's GL lookup, on its first read-back.
void NavDisplay_RadarLookUpPixelBuffers(void* (*findGL)(const char* name));

// A capture of the texture (id and size) into navDisplayRadar, kept or read back; true when
// one with returns is available, with its returns and largest red value. Where the GL has
// pixel buffers, a read-back is asked for into one and the picture taken in by a later call
// (the stored capture serves until then), so that the draw does not wait for the graphics
// card; otherwise it is read at once.
bool NavDisplay_CaptureRadar(int texture, int width, int height, int* returns, int* maxRed, float rangeNm);

// The stored capture's ground footprint: corners base-left, base-right, far-right and
// far-left in degrees. The anchor falls back to the aircraft's position, the capture's
// range to the current one; cosLat is the map's longitude factor.
struct NavRadarFootprint {
    double lat[4] = {}, lon[4] = {};
};
NavRadarFootprint NavDisplay_RadarFootprint(double aircraftLat, double aircraftLon, float currentRangeNm, float cosLat);

// Draws the stored capture's block outlines into the pixel quadrilateral (corners in the
// footprint's order) and returns the number of sides drawn.
int NavDisplay_DrawRadarBlocks(const NavDisplayMapView& view, const float cornerX[4], const float cornerY[4]);

// The layer stops: the user's EFIS values go back, and the next draw saves them again.
void NavDisplay_StopRadar();
// Once a frame: stops the layer when the nav display was closed behind the plugin's back.
void NavDisplay_WatchRadar();
// Everything back to its value at load (tests).
void NavDisplay_ResetRadar();
