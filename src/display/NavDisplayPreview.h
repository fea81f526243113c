// The procedure preview: a small map of a runway and its procedure (or of any list of
// points) drawn into a rectangle of the screen, on a dark panel, with the runways of the
// airport concerned and the chosen thresholds in bold. The runway dialogs draw their stored
// preview through it; the developer FMS path overlay draws the simulator's FMS entries.
//
// The layout (what goes where, in screen pixels) is worked out apart from the GL calls, so
// it can be looked at without drawing. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/AirportModel.h"
#include "display/NavDisplay.h"

// Point kinds, as the producers fill them.
constexpr int kPreviewDepartureEnd = 0;
constexpr int kPreviewSidFix = 1;
constexpr int kPreviewRouteFix = 2;
constexpr int kPreviewStarFix = 3;
constexpr int kPreviewArrivalEnd = 6;
constexpr int kPreviewGuidePoint = 7;
constexpr int kPreviewFinalPoint = 8;

struct NavPreviewLayout {
    bool map = false;  // false: the rectangle is too small, only the panel is drawn
    // The projection: x = (lon - centerLon) * cosLat * scale + originX, y likewise.
    float centerLat = 0.0f, centerLon = 0.0f;
    float cosLat = 1.0f, scale = 1.0f;
    float originX = 0.0f, originY = 0.0f;

    struct Segment {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // clipped to the rectangle
        float rgba[4] = {};
    };
    std::vector<Segment> segments;

    struct Marker {
        int x = 0, y = 0;
        int halfSize = 3;
        float rgb[3] = {};
        float labelRgb[3] = {};
        std::string label;
        // Where the label starts: right of the marker, or left of it when it would run past
        // the rectangle's right edge there.
        int labelX = 0, labelY = 0;
    };
    std::vector<Marker> markers;

    // Threshold names drawn in bold red: of the first departure end and the first arrival end.
    std::vector<std::string> highlighted;

    struct RunwayEnd {
        std::string name;  // may be empty (the made-up far end of a lone threshold)
        int x = 0, y = 0;  // projected, unclipped
        bool inside = false;
        int labelX = 0, labelY = 0;
        bool highlighted = false;
        // False when the name would lie over another end's name however far it is moved out
        // along its runway (the bold ones placed first): then it is left out.
        bool labelShown = true;
    };
    struct Runway {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the clipped segment between the ends
        RunwayEnd a, b;
    };
    std::vector<Runway> runways;
};

// Where everything of the preview goes in the rectangle (global pixels, y upward).
// `departure` is the airport model the departure ends belong to, `arrival` the one of the
// arrival ends; either may be null. An empty list gives no map.
NavPreviewLayout NavDisplay_LayoutPreview(int left, int top, int right, int bottom,
                                          const std::vector<NavPreviewPoint>& points, float zoom,
                                          const Parser* departure, const Parser* arrival);

// True while a stored preview is shown (nothing in the plugin asks).
bool NavDisplay_IsPreviewVisible();

// The developer FMS path overlay: the simulator's FMS entries as a preview in a 640 x 500
// box in the middle of the screen, click-through.
// Rebuilds the points from the FMS, creates the window when there is none and shows it.
void NavDisplay_ShowFmsOverlay();
// Destroys the window and drops the points.
void NavDisplay_HideFmsOverlay();
bool NavDisplay_IsFmsOverlayActive();
// The overlay's points (the FMS entries with a position, first and last as runway ends).
const std::vector<NavPreviewPoint>& NavDisplay_FmsOverlayPoints();
