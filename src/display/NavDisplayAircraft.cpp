// The nav display's last map layers: live traffic with its hover box, the line from the
// aircraft to the active fix, the own aircraft with its labels and hover box, the scale bar
// with the north marker, the countdown banner and the status notices (which expire here);
// and the two text routines they share.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/CheckedNumbers.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayBatch.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "traffic/LiveTraffic.h"
#include "ui/Theme.h"

#include "base/OpenGL.h"

namespace {

constexpr int kMaxTrafficShown = 20;
constexpr int kMaxTrafficHover = 32;
constexpr int kMaxIntentSlots = 64;
constexpr float kNoticeSeconds = 30.0f;
constexpr float kKnotsPerMetreSecond = 1.94384f;

struct TrafficHoverEntry {
    int x0 = 0, x1 = 0, yBottom = 0, yTop = 0;
    LiveFlight flight;
    TrafficCategory category = TrafficCategory::UNKNOWN;
    char tag[12] = {};  // developer mode only
};
TrafficHoverEntry navDisplayTrafficHover[kMaxTrafficHover];
int navDisplayTrafficHoverCount = 0;

float measure(const char* text) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
}

void trimTrailingBlanks(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
}

bool startsWithFFHex(const char* modeS) {
    return std::tolower(static_cast<unsigned char>(modeS[0])) == '0' &&
           std::tolower(static_cast<unsigned char>(modeS[1])) == '0' &&
           std::tolower(static_cast<unsigned char>(modeS[2])) == 'f' &&
           std::tolower(static_cast<unsigned char>(modeS[3])) == 'f';
}

bool sameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The developer tag of a target: "VF" for the outside provider's own aircraft, "TSE" for one
// it knows, else "TCAS".
const char* trafficTag(const LiveFlight& t, const VFTIntentSlot* slots, int count) {
    const VFTIntentSlot* found = nullptr;
    if (t.tcasSlot > 0)
        for (int i = 0; i < count && !found; ++i)
            if (slots[i].slot == t.tcasSlot) found = &slots[i];
    if (!found && !t.callsign.empty())
        for (int i = 0; i < count && !found; ++i)
            if (sameTextIgnoringCase(slots[i].callsign, t.callsign.c_str())) found = &slots[i];
    if (startsWithFFHex(t.modeS) || (found && (found->controllable || found->capabilities))) return "VF";
    return found ? "TSE" : "TCAS";
}

void trafficColour(const LiveFlight& t, TrafficCategory category, float rgb[3]) {
    auto set = [&](float r, float g, float b) {
        rgb[0] = r;
        rgb[1] = g;
        rgb[2] = b;
    };
    if (std::strncmp(t.modeS, "00ff", 4) == 0) return set(0.4f, 0.85f, 1.0f);
    switch (category) {
        case TrafficCategory::DEPARTING:
            return set(0.35f, 0.9f, 0.45f);
        case TrafficCategory::ENROUTE:
        case TrafficCategory::DESCENDING:
            return set(0.4f, 0.85f, 1.0f);
        case TrafficCategory::APPROACH:
        case TrafficCategory::FINAL:
            return set(1.0f, 0.55f, 0.2f);
        case TrafficCategory::LANDED:
            return set(0.55f, 0.55f, 0.55f);
        default:
            return set(0.75f, 0.75f, 0.75f);
    }
}

const char* categoryName(TrafficCategory c) {
    switch (c) {
        case TrafficCategory::GROUND:
            return "ground";
        case TrafficCategory::TAXIING:
            return "taxi";
        case TrafficCategory::DEPARTING:
            return "departing";
        case TrafficCategory::ENROUTE:
            return "enroute";
        case TrafficCategory::DESCENDING:
            return "descending";
        case TrafficCategory::APPROACH:
            return "approach";
        case TrafficCategory::FINAL:
            return "final";
        case TrafficCategory::LANDED:
            return "landed";
        default:
            return "unknown";
    }
}

void segment(float x0, float y0, float x1, float y1) {
    NavBatch_Begin(GL_LINES);
    NavBatch_Vertex2f(x0, y0);
    NavBatch_Vertex2f(x1, y1);
    NavBatch_End();
}

void drawLineToActiveFix(const NavDisplayMapView& v, const pilot& f) {
    const int current = f.actualFlightPlanIndex;
    if (current < 0 || current >= static_cast<int>(f.FlightPlan.size()) || (f.lat == 0.0 && f.lon == 0.0)) return;
    const pilot::flightPlanLoc& fix = f.FlightPlan[static_cast<size_t>(current)];
    if (!NavDisplay_PassesFilter(navDisplayMode, fix.order)) return;
    int x0 = NavDisplay_ProjectX(v, static_cast<float>(f.lon)), y0 = NavDisplay_ProjectY(v, static_cast<float>(f.lat));
    int x1 = NavDisplay_ProjectX(v, fix.lon), y1 = NavDisplay_ProjectY(v, fix.lat);
    if (!NavDisplay_ClipSegment(v, x0, y0, x1, y1)) return;
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(2.0f);
    NavBatch_Color4f(0.55f, 0.385f, 0.451f, 0.35f);
    segment(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    NavBatch_LineWidth(1.0f);
}

// The callsign as shown: the spoken-text markup's at-signs removed, trailing blanks cut.
void ownCallsign(const char* nomeVolo, char out[96]) {
    if (nomeVolo[0] == '\0') {
        std::snprintf(out, 96, "%s", "UNIDENTIFIED");
        return;
    }
    size_t n = 0;
    for (const char* p = nomeVolo; *p && n < 95; ++p)
        if (*p != '@') out[n++] = *p;
    out[n] = '\0';
    trimTrailingBlanks(out);
}

const char* orUnknown(const char* text) { return text[0] != '\0' ? text : "?"; }

// A hover line, cut to its buffer as the buffer's size allows.
__attribute__((format(printf, 3, 4))) void hoverLine(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

}  // namespace

void NavDisplay_FormatAltSpeed(char buffer[48], float altitudeFt, float verticalSpeedFpm, float groundSpeedKt) {
    int knots = CheckedInt(groundSpeedKt + 0.5f);
    if (knots < 0) knots = 0;
    const char* arrow = verticalSpeedFpm > 300.0f ? "^" : verticalSpeedFpm < -300.0f ? "v" : nullptr;
    if (altitudeFt >= 10000.0f) {
        const int level = CheckedInt(altitudeFt / 100.0f + 0.5f);
        if (arrow)
            std::snprintf(buffer, 48, "FL%d %s %dkt", level, arrow, knots);
        else
            std::snprintf(buffer, 48, "FL%d %dkt", level, knots);
    } else {
        const int feet = CheckedInt(altitudeFt + 0.5f);
        if (arrow)
            std::snprintf(buffer, 48, "%dft %s %dkt", feet, arrow, knots);
        else
            std::snprintf(buffer, 48, "%dft %dkt", feet, knots);
    }
}

void NavDisplay_DrawTextBlock(int mouseX, int mouseY, int left, int right, int bottom, int top,
                              const char* const* texts, int count, const float firstColour[3]) {
    // The block lies over everything drawn before it, the labels of its own layer too.
    if (NavBatch_Recording()) {
        NavBatch_EndLayer();
        NavBatch_BeginLayer();
    }
    float widest = 0.0f;
    for (int i = 0; i < count; ++i) widest = std::max(widest, measure(texts[i]));
    const int w = static_cast<int>(widest);
    int x = mouseX + 14;
    if (x + w >= right - 3) x = mouseX - 14 - w;
    if (x <= left + 3) x = left + 4;
    int y = mouseY + 2;
    if (y - 13 * count <= bottom + 3) y = bottom + 4 + 13 * count;
    if (y >= top - 3) y = top - 4;
    y -= 9;
    // A dark box under the lines, so they read over the route, labels and weather.
    NavDisplay_FillRect(static_cast<float>(x - 4), static_cast<float>(y - 13 * (count - 1) - 5),
                        static_cast<float>(x + w + 5), static_cast<float>(y + 13), 0.0f, 0.0f, 0.0f, 0.8f);
    if (!NavBatch_Recording()) XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    for (int i = 0; i < count; ++i) {
        NavDisplay_DrawText(0.0f, 0.0f, 0.0f, x + 1, y - 1, texts[i]);
        if (i == 0)
            NavDisplay_DrawText(firstColour[0], firstColour[1], firstColour[2], x, y, texts[i]);
        else
            NavDisplay_DrawText(1.0f, 1.0f, 1.0f, x, y, texts[i]);
        y -= 13;
    }
}

void NavDisplay_DrawLiveTraffic(const NavDisplayMapView& v) {
    navDisplayTrafficHoverCount = 0;
    if (!liveTrafficEnabled) return;
    std::vector<LiveFlight> targets;
    LiveTraffic_GetFlights(targets);
    if (targets.empty()) return;
    VFTIntentSlot slots[kMaxIntentSlots];
    int slotCount = 0;
    if (developerDEBUG) slotCount = std::min(VFT_GetIntentSlots(slots, kMaxIntentSlots), kMaxIntentSlots);

    const pilot& f = pilotObj;
    double refLat = 0.0, refLon = 0.0;
    LiveTraffic_ClassificationReference(f, &refLat, &refLon);

    struct Shown {
        double distanceNm;
        int x, y;
        const LiveFlight* flight;
    };
    std::vector<Shown> shown;
    const double cosLat = std::cos(f.lat * 3.14159265358979 / 180.0);
    for (const LiveFlight& t : targets) {
        const int x = NavDisplay_ProjectX(v, static_cast<float>(t.lon)),
                  y = NavDisplay_ProjectY(v, static_cast<float>(t.lat));
        if (!NavDisplay_OnMap(v, x, y)) continue;
        const double north = (t.lat - f.lat) * 60.0, east = (t.lon - f.lon) * 60.0 * cosLat;
        const double d = std::sqrt(north * north + east * east);
        if (d < 0.05) continue;  // the own aircraft's own TCAS echo
        shown.push_back({d, x, y, &t});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.distanceNm < b.distanceNm; });
    if (shown.size() > kMaxTrafficShown) shown.resize(kMaxTrafficShown);

    for (const Shown& s : shown) {
        const LiveFlight& t = *s.flight;
        const TrafficCategory category = ClassifyTraffic(t, refLat, refLon);
        float rgb[3];
        trafficColour(t, category, rgb);
        const float fx = static_cast<float>(s.x), fy = static_cast<float>(s.y);
        const float h = t.heading * v.degToRad;
        const float ax = std::sin(h), ay = std::cos(h);  // ahead, north up
        NavDisplay_SetShapeState();
        NavBatch_Color4f(rgb[0], rgb[1], rgb[2], 0.95f);
        NavBatch_Begin(GL_TRIANGLES);
        NavBatch_Vertex2f(fx + 6.0f * ax, fy + 6.0f * ay);
        NavBatch_Vertex2f(fx - 4.0f * ax + 4.0f * ay, fy - 4.0f * ay - 4.0f * ax);
        NavBatch_Vertex2f(fx - 4.0f * ax - 4.0f * ay, fy - 4.0f * ay + 4.0f * ax);
        NavBatch_End();

        char line1[48];
        std::snprintf(line1, sizeof line1, "%s", t.callsign.c_str());
        trimTrailingBlanks(line1);
        const char* tag = developerDEBUG ? trafficTag(t, slots, slotCount) : nullptr;
        if (tag && std::strlen(line1) < 47) {
            const size_t n = std::strlen(line1);
            std::snprintf(line1 + n, sizeof line1 - n, " (%s)", tag);
        }
        char line2[48];
        NavDisplay_FormatAltSpeed(line2, t.altitudeFt, t.verticalSpeedFpm, t.groundSpeedKt);
        NavDisplay_DrawText(rgb[0], rgb[1], rgb[2], s.x + 8, s.y + 4, line1);
        NavDisplay_DrawText(rgb[0], rgb[1], rgb[2], s.x + 8, s.y - 8, line2);

        if (navDisplayTrafficHoverCount < kMaxTrafficHover) {
            TrafficHoverEntry& e = navDisplayTrafficHover[navDisplayTrafficHoverCount++];
            e.x0 = s.x - 10;
            e.x1 = s.x + static_cast<int>(std::max(measure(line1), measure(line2))) + 12;
            e.yBottom = s.y - 20;
            e.yTop = s.y + 10;
            e.flight = t;
            e.category = category;
            std::snprintf(e.tag, sizeof e.tag, "%s", tag ? tag : "");
        }
    }
}

void NavDisplay_ClaimOwnAircraftLabel(const NavDisplayMapView& v) {
    const pilot& f = pilotObj;
    if (f.lat == 0.0 && f.lon == 0.0) return;
    const int x = NavDisplay_ProjectX(v, static_cast<float>(f.lon)),
              y = NavDisplay_ProjectY(v, static_cast<float>(f.lat));
    if (!NavDisplay_OnMap(v, x, y)) return;
    char callsign[96];
    ownCallsign(f.nomeVolo, callsign);
    char label[48];
    NavDisplay_FormatAltSpeed(label, f.alt, f.vSpeed, f.speed * kKnotsPerMetreSecond);
    // The two lines stand 12 pixels apart: one box holds both, and the symbol beside them.
    const int width = static_cast<int>(std::max(measure(callsign), measure(label)));
    NavDisplay_ReserveMapBox(x - 6, y - 19, x + 14 + width, y + 7);
}

void NavDisplay_DrawOwnAircraft(const NavDisplayMapView& v) {
    const pilot& f = pilotObj;
    drawLineToActiveFix(v, f);
    if (f.lat == 0.0 && f.lon == 0.0) return;
    const int x = NavDisplay_ProjectX(v, static_cast<float>(f.lon)),
              y = NavDisplay_ProjectY(v, static_cast<float>(f.lat));
    if (!NavDisplay_OnMap(v, x, y)) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float s = 0.7f + 0.3f * std::sin(3.0f * XPLMGetElapsedTime());
    NavDisplay_GlowDisc(fx, fy, 18.0f * s, 16, 1.0f, 1.0f, 1.0f, 0.2f * s);
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(2.0f);
    NavBatch_Color4f(s, s, s, 1.0f);
    NavBatch_Begin(GL_LINE_LOOP);
    NavBatch_Vertex2f(fx, fy + 5.0f);
    NavBatch_Vertex2f(fx + 5.0f, fy);
    NavBatch_Vertex2f(fx, fy - 5.0f);
    NavBatch_Vertex2f(fx - 5.0f, fy);
    NavBatch_End();
    NavBatch_LineWidth(1.0f);
    NavBatch_Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    NavBatch_Begin(GL_QUADS);
    NavBatch_Vertex2f(fx, fy + 2.5f);
    NavBatch_Vertex2f(fx + 2.5f, fy);
    NavBatch_Vertex2f(fx, fy - 2.5f);
    NavBatch_Vertex2f(fx - 2.5f, fy);
    NavBatch_End();

    char callsign[96];
    ownCallsign(f.nomeVolo, callsign);
    char label[48];
    NavDisplay_FormatAltSpeed(label, f.alt, f.vSpeed, f.speed * kKnotsPerMetreSecond);
    NavDisplay_DrawText(1.0f, 1.0f, 1.0f, x + 12, y - 4, callsign);
    NavDisplay_DrawText(1.0f, 1.0f, 1.0f, x + 12, y - 16, label);

    if (std::abs(navDisplayMouseX - x) > 18 || std::abs(navDisplayMouseY - y) > 18) return;
    char route[96], runways[96], next[96], phase[48];
    hoverLine(route, sizeof route, "%s -> %s", orUnknown(f.depICAO.c_str()), orUnknown(f.arrICAO.c_str()));
    hoverLine(runways, sizeof runways, "dep rwy %s  arr rwy %s", orUnknown(f.departureRunway),
              orUnknown(f.RunwayArrival.name));
    const int current = f.actualFlightPlanIndex;
    const int size = static_cast<int>(f.FlightPlan.size());
    if (current >= 0 && current < size)
        hoverLine(next, sizeof next, "next %s  %d/%d", f.FlightPlan[static_cast<size_t>(current)].name.c_str(),
                  current + 1, size);
    else
        std::snprintf(next, sizeof next, "%s", "next ?");
    std::snprintf(phase, sizeof phase, "phase %d", static_cast<int>(f.flightPhase));
    const char* lines[6] = {callsign, route, runways, next, phase, label};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    NavDisplay_DrawTextBlock(navDisplayMouseX, navDisplayMouseY, v.left, v.right, v.bottom, v.top, lines, 6, white);
}

void NavDisplay_DrawTrafficHover(const NavDisplayMapView& v) {
    if (navDisplayTrafficHoverCount <= 0) return;
    const int mx = navDisplayMouseX, my = navDisplayMouseY;
    int best = -1;
    float bestD2 = 0.0f;
    for (int i = navDisplayTrafficHoverCount - 1; i >= 0; --i) {
        const TrafficHoverEntry& e = navDisplayTrafficHover[i];
        const float cx = static_cast<float>(e.x0 + e.x1) / 2.0f, cy = static_cast<float>(e.yBottom + e.yTop) / 2.0f;
        float d2 = (static_cast<float>(mx) - cx) * (static_cast<float>(mx) - cx) +
                   (static_cast<float>(my) - cy) * (static_cast<float>(my) - cy);
        if (mx >= e.x0 - 6 && mx <= e.x1 + 6 && my >= e.yBottom - 6 && my <= e.yTop + 6) d2 *= 0.25f;
        if (d2 <= 1936.0f && (best < 0 || d2 <= bestD2)) {  // ties go to the earlier entry
            best = i;
            bestD2 = d2;
        }
    }
    if (best < 0) return;
    const TrafficHoverEntry& e = navDisplayTrafficHover[best];
    const LiveFlight& t = e.flight;
    char name[96], altitude[96], speed[96], climb[96];
    std::snprintf(name, sizeof name, "%s", t.callsign.c_str());
    trimTrailingBlanks(name);
    if (developerDEBUG && e.tag[0] != '\0') {
        const size_t n = std::strlen(name);
        std::snprintf(name + n, sizeof name - n, " (%s)", e.tag);
    }
    if (t.altitudeFt >= 10000.0f)
        std::snprintf(altitude, sizeof altitude, "FL%d", CheckedInt(t.altitudeFt / 100.0f + 0.5f));
    else
        std::snprintf(altitude, sizeof altitude, "%dft", CheckedInt(t.altitudeFt + 0.5f));
    std::snprintf(speed, sizeof speed, "%dkt gs  %dt hdg", CheckedInt(t.groundSpeedKt + 0.5f),
                  CheckedInt(t.heading + 0.5f));
    std::snprintf(climb, sizeof climb, "%+d fpm", CheckedInt(t.verticalSpeedFpm));
    const char* lines[5] = {name, altitude, speed, climb, categoryName(e.category)};
    NavDisplay_DrawTextBlock(mx, my, v.left, v.right, v.bottom, v.top, lines, 5, themeAccent);
}

namespace {

// The scale bar of a view: the first length of the list at least 12 % of the map's width,
// from x0 to x1 near the map's bottom right, its text over it.
struct ScaleBar {
    float d = 500.0f;  // nautical miles
    int x0 = 0, x1 = 0, n = 0;
    char text[16] = {};
    int labelX = 0, labelWidth = 0;
};

ScaleBar scaleBarOf(const NavDisplayMapView& v) {
    ScaleBar s;
    const float m = 60.0f / v.scale;  // nautical miles per pixel
    const float widthNm = static_cast<float>(v.right - v.left) * m;
    static const float kLengths[] = {0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 25.0f, 50.0f, 100.0f, 250.0f};
    for (float length : kLengths)
        if (length / widthNm >= 0.12f) {
            s.d = length;
            break;
        }
    s.n = static_cast<int>(s.d / m);
    s.n = std::min(std::max(s.n, 1), (v.right - v.left) / 3);
    s.x0 = v.right - s.n - 10;
    if (v.left + 9 >= s.x0) s.x0 = v.left + 10;
    s.x1 = s.x0 + s.n;
    if (s.x1 >= v.right - 3) {
        s.x1 = v.right - 4;
        s.n = s.x1 - s.x0;
    }
    if (s.d >= 1.0f)
        std::snprintf(s.text, sizeof s.text, "%.0f nm", static_cast<double>(s.d));
    else
        std::snprintf(s.text, sizeof s.text, "%.2g nm", static_cast<double>(s.d));
    // Over the bar, but never past the map's right edge (a short bar sits against it).
    s.labelWidth = static_cast<int>(measure(s.text));
    s.labelX = std::max(v.left + 2, std::min(s.x0 + s.n / 2 - 10, v.right - 2 - s.labelWidth));
    return s;
}

}  // namespace

void NavDisplay_ClaimScaleAndNorth(const NavDisplayMapView& v) {
    const ScaleBar s = scaleBarOf(v);
    NavDisplay_ReserveMapBox(std::min(s.x0, s.labelX) - 2, v.bottom + 9, std::max(s.x1, s.labelX + s.labelWidth) + 2,
                             v.bottom + 30);
    NavDisplay_ReserveMapBox(v.right - 18, v.top - 11, v.right, v.top);
}

void NavDisplay_DrawScaleAndNorth(const NavDisplayMapView& v) {
    const ScaleBar s = scaleBarOf(v);
    const int x0 = s.x0, x1 = s.x1;
    const float b = static_cast<float>(v.bottom);
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(1.0f);
    NavBatch_Color4f(1.0f, 1.0f, 1.0f, 0.4f);
    segment(static_cast<float>(x0), b + 14.0f, static_cast<float>(x1), b + 14.0f);
    segment(static_cast<float>(x0), b + 11.0f, static_cast<float>(x0), b + 17.0f);
    segment(static_cast<float>(x1), b + 11.0f, static_cast<float>(x1), b + 17.0f);
    NavDisplay_DrawText(1.0f, 1.0f, 1.0f, s.labelX, v.bottom + 19, s.text);

    // North up: the marker never turns.
    const float a[3] = {themeAccent[0] * 0.5f, themeAccent[1] * 0.5f, themeAccent[2] * 0.5f};
    NavDisplay_DrawText(a[0], a[1], a[2], v.right - 16, v.top - 8, "N");
    const float rx = static_cast<float>(v.right - 12), t = static_cast<float>(v.top);
    NavDisplay_SetShapeState();
    NavBatch_Color4f(a[0], a[1], a[2], 0.6f);
    segment(rx, t + 6.0f, rx, t + 14.0f);
    segment(rx, t + 14.0f, rx - 3.0f, t + 10.0f);
    segment(rx, t + 14.0f, rx + 3.0f, t + 10.0f);
}

void NavDisplay_DrawBanners(const NavDisplayMapView& v) {
    const float now = XPLMGetElapsedTime();
    // Notices expire only here, as they are drawn.
    int kept = 0;
    for (int i = 0; i < navDisplayStatusCount; ++i)
        if (now - navDisplayStatus[i].time < kNoticeSeconds) {
            if (kept != i) navDisplayStatus[kept] = navDisplayStatus[i];
            ++kept;
        }
    navDisplayStatusCount = kept;

    int baseline = v.top - 30;
    if (navDisplayCountdownLabel[0] != '\0' && navDisplayCountdownEnd > now) {
        if (std::fmod(now * 2.0f, 1.0f) < 0.6f)
            NavDisplay_DrawText(themeAccent[0], themeAccent[1], themeAccent[2],
                                v.right - 4 - static_cast<int>(measure(navDisplayCountdownLabel)), baseline,
                                navDisplayCountdownLabel);
        baseline -= 16;
    }
    for (int i = 0; i < navDisplayStatusCount; ++i) {
        const NavDisplayStatusNotice& n = navDisplayStatus[i];
        const int x = v.right - 4 - static_cast<int>(measure(n.text));
        if (n.styleFlag)
            NavDisplay_DrawText(themeAccent[0], themeAccent[1], themeAccent[2], x, baseline, n.text);
        else
            NavDisplay_DrawText(0.7f, 0.85f, 1.0f, x, baseline, n.text);
        baseline -= 16;
    }
}
