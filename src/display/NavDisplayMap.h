// The nav display's north-up map: the view computed once per frame (the map rectangle,
// the box fitted round what the tab shows, with the tab's zoom and pan), the projection,
// segment clipping, the two-pass glow line, and the route layers drawn from it. The layers
// of the weather radar, airports, traffic, own aircraft, scale and banners are drawn
// through the entry points at the end, in their own files.
#pragma once

#include <string>
#include <vector>

class Parser;
class pilot;

struct NavDisplayMapView {
    int left = 0, right = 0, bottom = 0, top = 0;  // the map rectangle, window pixels
    float centerX = 0.0f, centerY = 0.0f;          // its centre pixel
    float centerLat = 0.0f, centerLon = 0.0f;      // the point drawn there, pan included
    float scale = 1.0f;                            // pixels per degree of latitude, zoom included
    float cosLat = 1.0f;                           // pixels per degree of longitude over pixels per degree of latitude
    float degToRad = 0.0174533f;
};

// The map rectangle of a window (L+502, R-12, B+12, T-40) and its centre; the geographic
// fields are left as they are.
NavDisplayMapView NavDisplay_MapFrame(int windowLeft, int windowTop, int windowRight, int windowBottom);

enum class NavMapExtent {
    Placed,       // the view is set: draw the layers
    NoRouteData,  // nothing to place: "No route data" instead of the layers
};
// Fits the view's geographic fields to what the tab shows of the flight, applying the zoom
// and pan. A box left without a usable span (nothing added, or a point without finite
// coordinates) falls back to the aircraft's position +- 0.15 degrees, and to NoRouteData
// when the aircraft's position is not known either.
NavMapExtent NavDisplay_FitView(const pilot& flight, int mode, float zoom, float panLat, float panLon,
                                NavDisplayMapView* view, float* baseScale);

// The zoom and pan that frame the active part of the route in the map rectangle of
// `frame`: the active fix of the tab's list and the two after it, with the aircraft when
// it flies that part, never closer than about 15 nm across. The zoom is kept within
// minZoom..maxZoom. The Departure tab without fixes frames the aircraft and its runway.
// False when there is nothing of the sort (the caller keeps its own first view).
bool NavDisplay_ActivePartView(const pilot& flight, int mode, const NavDisplayMapView& frame, float minZoom,
                               float maxZoom, float* zoom, float* panLat, float* panLon);

int NavDisplay_ProjectX(const NavDisplayMapView& view, float lon);
int NavDisplay_ProjectY(const NavDisplayMapView& view, float lat);
bool NavDisplay_OnMap(const NavDisplayMapView& view, int x, int y);
// Clips the segment to the map rectangle in place; false when nothing of it is on the map.
bool NavDisplay_ClipSegment(const NavDisplayMapView& view, int& x0, int& y0, int& x1, int& y1);
// The segment wide and faint (alpha x 0.12, the given width), then thin at full alpha.
void NavDisplay_DrawGlowLine(float x0, float y0, float x1, float y1, float r, float g, float b, float a, float width);

// Drawing helpers the list and the map share.
void NavDisplay_SetShapeState();
void NavDisplay_FillRect(float left, float bottom, float right, float top, float r, float g, float b, float a);
void NavDisplay_GlowDisc(float x, float y, float radius, int segments, float r, float g, float b, float centreAlpha);
void NavDisplay_DrawText(float r, float g, float b, int x, int y, const char* text);

// The map's labels of this frame, so that a lesser one is not drawn over another: the
// list is emptied before the layers, then each label asks for its box (baseline at y,
// `width` pixels long). False, and nothing taken, when the box would lie over one taken
// before. A label placed ahead of its drawing names an owner (and a part of it): the same
// box asked for again by the same owner is its own, and granted.
void NavDisplay_ClearMapLabels();
// The same, and from now on a box must also lie inside the view's map rectangle: a label
// there would be cut by the map's edge.
void NavDisplay_ClearMapLabels(const NavDisplayMapView& view);
bool NavDisplay_ClaimMapLabel(int x, int y, int width, const void* owner = nullptr, int part = 0);
bool NavDisplay_ClaimMapBox(int left, int bottom, int right, int top, const void* owner = nullptr, int part = 0);
// Takes the box (what of it lies on the map) whatever was taken before: for what is drawn
// in any case, such as the own aircraft's labels and the scale bar.
void NavDisplay_ReserveMapBox(int left, int bottom, int right, int top);
// The labels take their places in the order of their worth to the pilot, before any is
// drawn, round the scale bar and north marker: the own aircraft's two lines, the route's
// fixes, the departure and arrival markers' labels, then the airports' flow badges and
// runway names; the nearby airports' idents and the runway-in-use arrows' labels take what
// is left as they are drawn.
// Places the fix labels (the active fix first, then the fixes ahead, then the passed
// ones; a label in the way of another is moved to the fix's other side, or left out);
// NavDisplay_DrawFixes draws them.
void NavDisplay_PlaceFixLabels(const NavDisplayMapView& view, const pilot& flight, int mode);
// The own aircraft's two label lines, drawn last but placed before everything else.
void NavDisplay_ClaimOwnAircraftLabel(const NavDisplayMapView& view);
// The scale bar with its text and the north marker stand where they always stand: no label
// goes over them.
void NavDisplay_ClaimScaleAndNorth(const NavDisplayMapView& view);
// The departure and arrival markers' labels: beside the marker, else under or over it, else
// on its left; left out when none of those places is free.
void NavDisplay_PlaceAirportMarkerLabels(const NavDisplayMapView& view, const pilot& flight, int mode);
// The flow badges, then the runway-end names, of the airports the tab shows.
void NavDisplay_PlaceAirportLabels(const NavDisplayMapView& view);

// The map layers, in the drawing order: the frame (rings and cross hair), then, once the
// view is placed, route legs with their connectors, the taxi guide with its crossing bars,
// the marker on the next leg, the fix markers with their labels, the developer VFR
// pattern, the departure and arrival markers.
void NavDisplay_DrawMapFrame(const NavDisplayMapView& view);
void NavDisplay_DrawNoRouteData(const NavDisplayMapView& view);
void NavDisplay_DrawRouteLegs(const NavDisplayMapView& view, const pilot& flight, int mode);
void NavDisplay_DrawTaxiGuide(const NavDisplayMapView& view, const pilot& flight, int mode);
void NavDisplay_DrawNextLegMarker(const NavDisplayMapView& view, const pilot& flight, float elapsed);
void NavDisplay_DrawFixes(const NavDisplayMapView& view, const pilot& flight, int mode, float elapsed);
void NavDisplay_DrawVfrPattern(const NavDisplayMapView& view, const pilot& flight, int mode);
void NavDisplay_DrawAirportMarkers(const NavDisplayMapView& view, const pilot& flight, int mode);

// The remaining layers: the weather radar image (NavDisplayRadar.cpp) and the nearby
// airports (not in the Route debug tab), the runway-in-use arrows, airport layouts and flow
// badges (NavDisplayAirports.cpp), live traffic, the line to the active fix with the own
// aircraft, the traffic hover box, the scale bar and north marker, the countdown banner and
// status notices (NavDisplayAircraft.cpp).
void NavDisplay_DrawWeatherRadar(const NavDisplayMapView& view);
void NavDisplay_DrawNearbyAirports(const NavDisplayMapView& view);
void NavDisplay_DrawAirportLayouts(const NavDisplayMapView& view);
void NavDisplay_DrawLiveTraffic(const NavDisplayMapView& view);
void NavDisplay_DrawOwnAircraft(const NavDisplayMapView& view);
void NavDisplay_DrawTrafficHover(const NavDisplayMapView& view);
void NavDisplay_DrawScaleAndNorth(const NavDisplayMapView& view);
void NavDisplay_DrawBanners(const NavDisplayMapView& view);

// The airport layers (NavDisplayAirports.cpp). An arrow along a runway end's true heading,
// from 0.25 nm behind it to 0.5 nm ahead, coloured by side and by whether the rule's wind
// range holds the wind, labelled "<designator> DEP" or "ARR", with "(!)" against the wind.
void NavDisplay_DrawRunwayArrow(const NavDisplayMapView& view, const char* designator, bool departure, bool windOk,
                                float lat, float lon, float trueHeading);
// Every runway of the airport, the end whose designator equals highlight (exactly; null or
// empty for none) and its runway in pink.
void NavDisplay_DrawAirportRunways(const NavDisplayMapView& view, const Parser& airport, const char* highlight);
// A D (departure) or A badge beside each runway end the list names (any letter case).
void NavDisplay_DrawFlowBadges(const NavDisplayMapView& view, const Parser& airport,
                               const std::vector<std::string>& designators, bool departure);
// Forgets the airports read from the navigation database, so the next frame reads them again
// (the module's state at load).
void NavDisplay_ResetAirportRefs();

// The label line of an aircraft (NavDisplayAircraft.cpp): "FL350 450kt" from 10,000 ft up,
// else "8500ft 250kt", with "^" or "v" before the speed when climbing or descending faster
// than 300 ft/min.
void NavDisplay_FormatAltSpeed(char buffer[48], float altitudeFt, float verticalSpeedFpm, float groundSpeedKt);
// Lines of text with a black shadow beside the mouse, 13 pixels apart, kept inside the
// rectangle: the first line in the colour, the others white.
void NavDisplay_DrawTextBlock(int mouseX, int mouseY, int left, int right, int bottom, int top,
                              const char* const* texts, int count, const float firstColour[3]);
