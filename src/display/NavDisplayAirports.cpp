// The nav display's airport layers: the airports of the simulator's navigation database
// around the map centre as small labelled symbols, thinned out by zoom; and, for the
// flight's departure and arrival airports, the runway-in-use arrows coloured by the wind,
// every runway with the planned departure runway highlighted, and the D and A badges of the
// active traffic flow. The arrival side falls back to the runway dialogs' scratch airport
// while the flight's arrival airport is not read yet.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "XPLMGraphics.h"
#include "XPLMNavigation.h"
#include "airport/RunwaySelection.h"
#include "base/CheckedNumbers.h"
#include "base/AirportModel.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayBatch.h"
#include "display/NavDisplayState.h"
#include "flightplan/FlightPlanWindows.h"

#include "base/OpenGL.h"

namespace {

constexpr const char* kTag = "NavDisplay";

struct NavDisplayAirportRef {
    float lat = 0.0f, lon = 0.0f;
    char ident[16] = {};
    char name[64] = {};  // kept, not drawn
};

// Filled on the first frame that reaches the nearby-airport layer, then kept until unload.
// Kept in one-degree cells, row by row from the south and west to east within a row, so
// that the airports of a window are one run of the list per degree of latitude.
std::vector<NavDisplayAirportRef> navDisplayAirportRefs;
bool navDisplayAirportRefsLoaded = false;
constexpr int kCellRows = 180, kCellColumns = 360;
std::vector<int> cellStart;  // first airport of each cell, and the end after the last cell

int cellOf(float lat, float lon) {
    const int row = std::clamp(CheckedInt(std::floor(lat)) + 90, 0, kCellRows - 1);
    const int column = std::clamp(CheckedInt(std::floor(lon)) + 180, 0, kCellColumns - 1);
    return row * kCellColumns + column;
}

void indexAirportRefs() {
    std::stable_sort(navDisplayAirportRefs.begin(), navDisplayAirportRefs.end(),
                     [](const NavDisplayAirportRef& a, const NavDisplayAirportRef& b) {
                         return cellOf(a.lat, a.lon) < cellOf(b.lat, b.lon);
                     });
    cellStart.assign(kCellRows * kCellColumns + 1, 0);
    for (const NavDisplayAirportRef& a : navDisplayAirportRefs)
        ++cellStart[static_cast<size_t>(cellOf(a.lat, a.lon)) + 1];
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
}

void loadAirportRefs() {
    navDisplayAirportRefsLoaded = true;
    for (XPLMNavRef ref = XPLMFindFirstNavAidOfType(xplm_Nav_Airport); ref != XPLM_NAV_NOT_FOUND;
         ref = XPLMGetNextNavAid(ref)) {
        XPLMNavType type = xplm_Nav_Unknown;
        float lat = 0.0f, lon = 0.0f;
        // The SDK writes at most 32 and 256 bytes.
        char id[32] = {}, name[256] = {};
        XPLMGetNavAidInfo(ref, &type, &lat, &lon, nullptr, nullptr, nullptr, id, name, nullptr);
        if (type != xplm_Nav_Airport) break;
        if (id[0] == '\0' || !(lat > -90.0f && lat < 90.0f) || !(lon > -180.0f && lon < 180.0f) ||
            (lat == 0.0f && lon == 0.0f))
            continue;
        NavDisplayAirportRef a;
        a.lat = lat;
        a.lon = lon;
        std::snprintf(a.ident, sizeof a.ident, "%s", id);
        std::snprintf(a.name, sizeof a.name, "%s", name);
        navDisplayAirportRefs.push_back(a);
    }
    indexAirportRefs();
    if (developerDEBUG) LogDebug(kTag, "NavDisplay airport refs loaded: %zu", navDisplayAirportRefs.size());
}

bool sameIdent(const char* a, const std::string& b) {
    if (b.empty()) return false;
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == '\0' && i == b.size();
}

std::string upper(const char* s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool loaded(const Parser& model) { return !model.runways.empty(); }

float identWidth(const char* text) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
}

void line(float x0, float y0, float x1, float y1) {
    NavBatch_Begin(GL_LINES);
    NavBatch_Vertex2f(x0, y0);
    NavBatch_Vertex2f(x1, y1);
    NavBatch_End();
}

// The arrows of one side: per rule, the first runway end (in the model's order) that the
// rule's text names.
template <typename Rule>
void drawRuleArrows(const NavDisplayMapView& v, const std::vector<Rule>& rules, const Parser& ends, bool departure) {
    for (const Rule& rule : rules) {
        const bool windOk = HeadingInRange(cachedWindHeading, rule.headingFrom, rule.headingTo);
        const std::string text = upper(rule.runway);
        for (const Parser::runway& end : ends.runways) {
            // An end without a designator would "occur" in every text.
            if (end.name[0] == '\0' || text.find(upper(end.name)) == std::string::npos) continue;
            NavDisplay_DrawRunwayArrow(v, end.name, departure, windOk, end.lat, end.lon, end.heading);
            break;
        }
    }
}

struct RunwayEnd {
    float lat = 0.0f, lon = 0.0f;
    const char* designator = nullptr;  // null for a made-up end
    bool highlighted = false;
    const Parser::runway* source = nullptr;  // the model's end, which owns the name's place
};

// Where a runway's two end names go: 12 pixels out beyond each end along the runway, for
// the ends that lie on the map and have a designator.
struct EndName {
    const RunwayEnd* end = nullptr;
    int x = 0, y = 0;
};
int endNames(const NavDisplayMapView& v, const RunwayEnd& a, const RunwayEnd& b, EndName (&out)[2]) {
    const int ax = NavDisplay_ProjectX(v, a.lon), ay = NavDisplay_ProjectY(v, a.lat);
    const int bx = NavDisplay_ProjectX(v, b.lon), by = NavDisplay_ProjectY(v, b.lat);
    const float dx = static_cast<float>(bx - ax), dy = static_cast<float>(by - ay);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
    int n = 0;
    const struct {
        const RunwayEnd* end;
        int x, y;
        float outX, outY;
    } both[2] = {{&a, ax, ay, -ux, -uy}, {&b, bx, by, ux, uy}};
    for (const auto& p : both) {
        if (!p.end->designator || !NavDisplay_OnMap(v, p.x, p.y)) continue;
        out[n].end = p.end;
        out[n].x = static_cast<int>(static_cast<float>(p.x) + 12.0f * p.outX) - 8;
        out[n].y = static_cast<int>(static_cast<float>(p.y) + 12.0f * p.outY) - 4;
        ++n;
    }
    return n;
}

// A runway name asks for its place, granted when free or when placed there ahead of the
// drawing: beyond the end, else a little under or over that (clear of the end's flow
// badge), else to its left or right. False when none is free; else name holds where it
// goes.
bool claimEndName(EndName& name) {
    const int width = static_cast<int>(identWidth(name.end->designator));
    static const int kShifts[][2] = {{0, 0}, {0, -8}, {0, 8}, {-14, 0}, {14, 0}};
    for (const auto& shift : kShifts) {
        const int x = name.x + shift[0], y = name.y + shift[1];
        if (NavDisplay_ClaimMapLabel(x, y, width, name.end->source)) {
            name.x = x;
            name.y = y;
            return true;
        }
    }
    return false;
}

// The runways of a model as pairs of ends (a lone last end toward a made-up far end 0.0135
// degrees along its heading), pairs with an end at (0, 0) left out.
template <typename Each>
void forEachRunway(const NavDisplayMapView& v, const Parser& airport, const char* highlight, Each each) {
    const bool highlighting = highlight && highlight[0] != '\0';
    auto endOf = [&](const Parser::runway& r) {
        RunwayEnd e;
        e.lat = r.lat;
        e.lon = r.lon;
        e.designator = r.name;
        e.highlighted = highlighting && std::strcmp(r.name, highlight) == 0;
        e.source = &r;
        return e;
    };
    auto atOrigin = [](const Parser::runway& r) { return r.lat == 0.0f && r.lon == 0.0f; };
    const size_t count = airport.runways.size();
    for (size_t k = 0; k + 1 < count; k += 2) {
        const Parser::runway& a = airport.runways[k];
        const Parser::runway& b = airport.runways[k + 1];
        if (atOrigin(a) || atOrigin(b)) continue;
        each(endOf(a), endOf(b));
    }
    if (count % 2 == 1) {
        const Parser::runway& last = airport.runways[count - 1];
        if (atOrigin(last)) return;
        const float h = last.heading * v.degToRad;
        RunwayEnd far;
        far.lat = last.lat + std::cos(h) * 0.0135f;
        far.lon = last.lon + std::sin(h) * 0.0135f / v.cosLat;
        each(endOf(last), far);
    }
}

// A flow badge's place: beside the end the list names, up and left for a departure,
// down and right for an arrival. False when the model has no such end or the badge would
// stand off the map.
bool badgeCentre(const NavDisplayMapView& v, const Parser& airport, const std::string& name, bool departure,
                 const Parser::runway** end, int* cx, int* cy) {
    if (name.empty()) return false;
    const std::string wanted = upper(name.c_str());
    const Parser::runway* found = nullptr;
    for (const Parser::runway& e : airport.runways)
        if (e.name[0] != '\0' && upper(e.name) == wanted) {
            found = &e;
            break;
        }
    if (!found) return false;
    const int px = NavDisplay_ProjectX(v, found->lon), py = NavDisplay_ProjectY(v, found->lat);
    *cx = departure ? px - 11 : px + 11;
    *cy = departure ? py + 11 : py - 11;
    *end = found;
    return NavDisplay_OnMap(v, *cx, *cy);
}

// A badge's square asks for its place, as a label does.
bool claimBadge(const Parser::runway* end, int cx, int cy, bool departure) {
    return NavDisplay_ClaimMapBox(cx - 8, cy - 8, cx + 8, cy + 8, end, departure ? 1 : 2);
}

void drawRunway(const NavDisplayMapView& v, const RunwayEnd& a, const RunwayEnd& b) {
    const bool highlighted = a.highlighted || b.highlighted;
    const int ax = NavDisplay_ProjectX(v, a.lon), ay = NavDisplay_ProjectY(v, a.lat);
    const int bx = NavDisplay_ProjectX(v, b.lon), by = NavDisplay_ProjectY(v, b.lat);
    int x0 = ax, y0 = ay, x1 = bx, y1 = by;
    if (!NavDisplay_ClipSegment(v, x0, y0, x1, y1)) return;
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(8.0f);
    if (highlighted)
        NavBatch_Color4f(1.0f, 0.7f, 0.82f, 0.3f);
    else
        NavBatch_Color4f(0.5f, 0.5f, 0.5f, 0.35f);
    line(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    NavBatch_LineWidth(1.0f);
    if (highlighted)
        NavBatch_Color4f(1.0f, 0.7f, 0.82f, 0.7f);
    else
        NavBatch_Color4f(1.0f, 1.0f, 1.0f, 0.5f);
    line(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));

    // Along the unclipped axis, from a to b.
    const float dx = static_cast<float>(bx - ax), dy = static_cast<float>(by - ay);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
    struct Placed {
        const RunwayEnd* end;
        int x, y;
        float outX, outY;  // unit vector from the other end toward this one
    };
    const Placed both[2] = {{&a, ax, ay, -ux, -uy}, {&b, bx, by, ux, uy}};
    NavBatch_LineWidth(2.0f);
    for (const Placed& p : both) {
        if (!NavDisplay_OnMap(v, p.x, p.y) || length <= 0.0f) continue;
        const float half = p.end->highlighted ? 9.0f : 6.0f;
        if (p.end->highlighted)
            NavBatch_Color4f(1.0f, 0.7f, 0.82f, 1.0f);
        else
            NavBatch_Color4f(0.3f, 1.0f, 0.3f, 0.9f);
        const float fx = static_cast<float>(p.x), fy = static_cast<float>(p.y);
        line(fx - uy * half, fy + ux * half, fx + uy * half, fy - ux * half);
    }
    NavBatch_LineWidth(1.0f);
    EndName names[2];
    const int n = endNames(v, a, b, names);
    for (int i = 0; i < n; ++i) {
        EndName& name = names[i];
        // A name over a label placed before it (a parallel runway's, close by) is left out.
        if (!claimEndName(name)) continue;
        if (name.end->highlighted)
            NavDisplay_DrawText(1.0f, 0.7f, 0.82f, name.x, name.y, name.end->designator);
        else
            NavDisplay_DrawText(0.3f, 1.0f, 0.3f, name.x, name.y, name.end->designator);
    }
}

void drawFlow(const NavDisplayMapView& v, const Parser& model) {
    std::vector<std::string> departures, arrivals;
    std::string flowName;
    if (!RunwaySelection_GetActiveFlowRunways(&model, &departures, &arrivals, &flowName)) return;
    NavDisplay_DrawFlowBadges(v, model, departures, true);
    NavDisplay_DrawFlowBadges(v, model, arrivals, false);
}

// The arrival airport's model for its layout and badges: the flight's, else the runway
// dialogs' scratch airport; null when neither is read.
const Parser* arrivalLayoutModel(const pilot& f) {
    if (loaded(f.arrivalAirport)) return &f.arrivalAirport;
    if (loaded(tmpParser)) return &tmpParser;
    return nullptr;
}

}  // namespace

void NavDisplay_ResetAirportRefs() {
    navDisplayAirportRefs.clear();
    navDisplayAirportRefs.shrink_to_fit();
    cellStart.clear();
    navDisplayAirportRefsLoaded = false;
}

void NavDisplay_DrawNearbyAirports(const NavDisplayMapView& v) {
    if (navDisplayMode == kNavModeRouteDebug || v.right <= v.left || v.top <= v.bottom) return;
    if (!navDisplayAirportRefsLoaded) loadAirportRefs();
    if (navDisplayAirportRefs.empty()) return;

    const float s = std::max(1.0f, v.scale), c = std::max(0.15f, v.cosLat);
    const float halfLat = static_cast<float>(v.top - v.bottom) / 2.0f / s * 1.08f;
    const float halfLon = static_cast<float>(v.right - v.left) / 2.0f / (c * s) * 1.08f;
    const float minLat = v.centerLat - halfLat, maxLat = v.centerLat + halfLat;
    const float minLon = v.centerLon - halfLon, maxLon = v.centerLon + halfLon;

    struct Candidate {
        float key;
        int x, y;
        const NavDisplayAirportRef* ref;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(128);
    const pilot& f = pilotObj;
    auto consider = [&](const NavDisplayAirportRef& a) {
        if (a.lat < minLat || a.lat > maxLat || a.lon < minLon || a.lon > maxLon) return;
        if (sameIdent(a.ident, f.depICAO) || sameIdent(a.ident, f.arrICAO)) return;
        const int x = NavDisplay_ProjectX(v, a.lon), y = NavDisplay_ProjectY(v, a.lat);
        if (!(x > v.left + 3 && x < v.right - 3 && y > v.bottom + 3 && y < v.top - 3)) return;
        const float dx = static_cast<float>(x) - v.centerX, dy = static_cast<float>(y) - v.centerY;
        candidates.push_back({dx * dx + dy * dy, x, y, &a});
    };
    const int firstCell = cellOf(minLat, minLon), lastCell = cellOf(maxLat, maxLon);
    const int firstColumn = firstCell % kCellColumns, lastColumn = lastCell % kCellColumns;
    for (int row = firstCell / kCellColumns; row <= lastCell / kCellColumns; ++row) {
        const size_t from = static_cast<size_t>(cellStart[static_cast<size_t>(row * kCellColumns + firstColumn)]);
        const size_t to = static_cast<size_t>(cellStart[static_cast<size_t>(row * kCellColumns + lastColumn + 1)]);
        for (size_t i = from; i < to; ++i) consider(navDisplayAirportRefs[i]);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });

    size_t budget = 80;
    float minSpacing2 = 2916.0f;  // 54 pixels
    if (navDisplayZoom < 0.12f) {
        budget = 34;
        minSpacing2 = 7396.0f;  // 86
    } else if (navDisplayZoom < 0.25f) {
        budget = 52;
        minSpacing2 = 4900.0f;  // 70
    }
    std::vector<const Candidate*> placed;
    placed.reserve(budget);
    for (const Candidate& cand : candidates) {
        if (placed.size() >= budget) break;
        bool crowded = false;
        for (const Candidate* p : placed) {
            const float dx = static_cast<float>(cand.x - p->x), dy = static_cast<float>(cand.y - p->y);
            if (dx * dx + dy * dy < minSpacing2) {
                crowded = true;
                break;
            }
        }
        // Nor over a label placed before it (the route's fixes, a closer airport).
        if (!crowded && NavDisplay_ClaimMapLabel(cand.x + 7, cand.y - 4, static_cast<int>(identWidth(cand.ref->ident))))
            placed.push_back(&cand);
    }
    if (placed.empty()) return;

    NavDisplay_SetShapeState();
    NavBatch_Disable(GL_LINE_SMOOTH);
    NavBatch_LineWidth(1.4f);
    NavBatch_Color4f(0.35f, 0.7f, 1.0f, 0.62f);
    const float l = navDisplayZoom < 0.2f ? 4.0f : 5.0f;
    NavBatch_Begin(GL_LINES);
    for (const Candidate* p : placed) {
        const float x = static_cast<float>(p->x), y = static_cast<float>(p->y);
        NavBatch_Vertex2f(x - l, y);
        NavBatch_Vertex2f(x + l, y);
        NavBatch_Vertex2f(x, y - l);
        NavBatch_Vertex2f(x, y + l);
        NavBatch_Vertex2f(x - l, y - l);
        NavBatch_Vertex2f(x + l, y + l);
        NavBatch_Vertex2f(x - l, y + l);
        NavBatch_Vertex2f(x + l, y - l);
    }
    NavBatch_End();
    for (const Candidate* p : placed) NavDisplay_DrawText(0.58f, 0.82f, 1.0f, p->x + 7, p->y - 4, p->ref->ident);
    NavBatch_LineWidth(1.0f);
    NavDisplay_SetShapeState();
}

void NavDisplay_DrawRunwayArrow(const NavDisplayMapView& v, const char* designator, bool departure, bool windOk,
                                float lat, float lon, float trueHeading) {
    float r, g, b, a;
    if (departure && windOk) {
        r = 0.2f, g = 1.0f, b = 0.4f, a = 0.9f;
    } else if (departure) {
        r = 0.55f, g = 0.55f, b = 0.1f, a = 0.35f;
    } else if (windOk) {
        r = 1.0f, g = 0.55f, b = 0.1f, a = 0.9f;
    } else {
        r = 0.55f, g = 0.4f, b = 0.1f, a = 0.35f;
    }
    const float n = 60.0f * v.cosLat;
    const float behind = (trueHeading + 180.0f) * v.degToRad, ahead = trueHeading * v.degToRad;
    const float startLat = lat + std::cos(behind) * 0.25f / 60.0f, startLon = lon + std::sin(behind) * 0.25f / n;
    const float tipLat = lat + std::cos(ahead) * 0.5f / 60.0f, tipLon = lon + std::sin(ahead) * 0.5f / n;
    const int sx = NavDisplay_ProjectX(v, startLon), sy = NavDisplay_ProjectY(v, startLat);
    const int tx = NavDisplay_ProjectX(v, tipLon), ty = NavDisplay_ProjectY(v, tipLat);
    int x0 = sx, y0 = sy, x1 = tx, y1 = ty;
    if (NavDisplay_ClipSegment(v, x0, y0, x1, y1))
        NavDisplay_DrawGlowLine(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                static_cast<float>(y1), r, g, b, a, 4.0f);
    if (!NavDisplay_OnMap(v, tx, ty)) return;
    const float alpha = std::atan2(static_cast<float>(ty - sy), static_cast<float>(tx - sx));
    const float fx = static_cast<float>(tx), fy = static_cast<float>(ty);
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(1.5f);
    NavBatch_Color4f(r, g, b, a);
    line(fx, fy, fx - 7.0f * std::cos(alpha - 0.45f), fy - 7.0f * std::sin(alpha - 0.45f));
    line(fx, fy, fx - 7.0f * std::cos(alpha + 0.45f), fy - 7.0f * std::sin(alpha + 0.45f));
    NavBatch_LineWidth(1.0f);
    char label[32];
    std::snprintf(label, sizeof label, "%s %s%s", designator, departure ? "DEP" : "ARR", windOk ? "" : "(!)");
    // Zoomed out, a parallel runway's arrow ends beside this one: one label there is enough.
    if (!NavDisplay_ClaimMapLabel(tx + 5, ty + 4, static_cast<int>(identWidth(label)))) return;
    NavDisplay_DrawText(r, g, b, tx + 5, ty + 4, label);
}

void NavDisplay_DrawAirportRunways(const NavDisplayMapView& v, const Parser& airport, const char* highlight) {
    forEachRunway(v, airport, highlight, [&](const RunwayEnd& a, const RunwayEnd& b) { drawRunway(v, a, b); });
}

void NavDisplay_DrawFlowBadges(const NavDisplayMapView& v, const Parser& airport,
                               const std::vector<std::string>& designators, bool departure) {
    const float c[3] = {departure ? 0.15f : 1.0f, departure ? 0.95f : 0.56f, departure ? 0.35f : 0.12f};
    for (const std::string& name : designators) {
        const Parser::runway* found = nullptr;
        int cx = 0, cy = 0;
        if (!badgeCentre(v, airport, name, departure, &found, &cx, &cy)) continue;
        // A badge over a label placed before it (the aircraft's, a fix's) is left out.
        if (!claimBadge(found, cx, cy, departure)) continue;
        const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
        NavDisplay_GlowDisc(fx, fy, 9.0f, 16, c[0], c[1], c[2], 0.22f);
        NavDisplay_FillRect(fx - 7.0f, fy - 7.0f, fx + 7.0f, fy + 7.0f, 0.02f, 0.03f, 0.04f, 0.78f);
        NavDisplay_SetShapeState();
        NavBatch_LineWidth(1.6f);
        NavBatch_Color4f(c[0], c[1], c[2], 0.95f);
        NavBatch_Begin(GL_LINE_LOOP);
        NavBatch_Vertex2f(fx - 7.0f, fy - 7.0f);
        NavBatch_Vertex2f(fx + 7.0f, fy - 7.0f);
        NavBatch_Vertex2f(fx + 7.0f, fy + 7.0f);
        NavBatch_Vertex2f(fx - 7.0f, fy + 7.0f);
        NavBatch_End();
        NavBatch_LineWidth(1.0f);
        NavDisplay_DrawText(1.0f, 1.0f, 1.0f, cx - 4, cy - 5, departure ? "D" : "A");
    }
}

void NavDisplay_PlaceAirportLabels(const NavDisplayMapView& v) {
    const pilot& f = pilotObj;
    const bool departureSide = navDisplayMode == kNavModeDeparture || navDisplayMode == kNavModeRoute;
    const Parser* departureModel = departureSide && loaded(f.departureAirport) ? &f.departureAirport : nullptr;
    const Parser* arrivalModel = navDisplayMode != kNavModeDeparture ? arrivalLayoutModel(f) : nullptr;
    // The badges first: they tell which runways are in use.
    for (const Parser* model : {departureModel, arrivalModel}) {
        if (!model) continue;
        std::vector<std::string> departures, arrivals;
        std::string flowName;
        if (!RunwaySelection_GetActiveFlowRunways(model, &departures, &arrivals, &flowName)) continue;
        for (const bool departure : {true, false})
            for (const std::string& name : departure ? departures : arrivals) {
                const Parser::runway* end = nullptr;
                int cx = 0, cy = 0;
                if (badgeCentre(v, *model, name, departure, &end, &cx, &cy)) claimBadge(end, cx, cy, departure);
            }
    }
    // Then the runways' end names.
    for (const Parser* model : {departureModel, arrivalModel}) {
        if (!model) continue;
        forEachRunway(v, *model, model == departureModel ? f.departureRunway : nullptr,
                      [&](const RunwayEnd& a, const RunwayEnd& b) {
                          EndName names[2];
                          const int n = endNames(v, a, b, names);
                          for (int i = 0; i < n; ++i) claimEndName(names[i]);
                      });
    }
}

void NavDisplay_DrawAirportLayouts(const NavDisplayMapView& v) {
    const pilot& f = pilotObj;
    const bool departureSide = navDisplayMode == kNavModeDeparture || navDisplayMode == kNavModeRoute;
    const bool arrivalSide = navDisplayMode != kNavModeDeparture;
    const Parser* arrivalModel = arrivalSide ? arrivalLayoutModel(f) : nullptr;

    // Runway-in-use arrows. Without the arrival airport read, the departure airport's
    // arrival rules stand in (a flight back to where it started).
    if (departureSide) drawRuleArrows(v, f.departureAirport.runwayInUseDepartures, f.departureAirport, true);
    if (arrivalSide) {
        if (loaded(f.arrivalAirport))
            drawRuleArrows(v, f.arrivalAirport.runwayInUseArrivals, f.arrivalAirport, false);
        else
            drawRuleArrows(v, f.departureAirport.runwayInUseArrivals, f.departureAirport, false);
    }

    // Layouts.
    if (departureSide && loaded(f.departureAirport))
        NavDisplay_DrawAirportRunways(v, f.departureAirport, f.departureRunway);
    if (arrivalModel) NavDisplay_DrawAirportRunways(v, *arrivalModel, nullptr);
    NavBatch_LineWidth(1.0f);

    // Active-flow badges.
    if (departureSide && loaded(f.departureAirport)) drawFlow(v, f.departureAirport);
    if (arrivalModel) drawFlow(v, *arrivalModel);
}
