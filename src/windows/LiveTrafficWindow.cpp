/*
 * Lists the tracked flights that have a callsign, in pages, as a snapshot taken when the window is
 * built. The action callback never edits the rows: it changes the page number, raises
 * liveTrafficRefreshRequested and asks for the window to close, and the next
 * CreateLiveTrafficDialog call shows the result. The page number outlives the window, so each
 * build first fits it to the current number of flights.
 */
#include "windows/LiveTrafficWindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/CheckedNumbers.h"
#include "base/Pilot.h"
#include "traffic/LiveTraffic.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"

// Raised by Refresh and the two page buttons but not by Close, which tells a close before a
// rebuild from a final one.
int liveTrafficRefreshRequested = 0;

namespace {

constexpr int kTagRefresh = 1;
constexpr int kTagClose = 2;
constexpr int kTagPrevious = 3;
constexpr int kTagNext = 4;
// Flights a page lists: four rows each, so the page, its buttons and the window's element
// room (kMuiMaxElements) all hold them; longer lists are paged.
constexpr int kFlightsPerPage = 20;
int page = 0;

// Indexed by the value of ClassifyTraffic, in step with categoryFacility: 5 gives "APPROACH" here
// and "APP" there. Values outside 0 to 7 give the last entry, so a new category needs an entry and
// a new bound in both.
const char* categoryName(int c) {
    static const char* const names[] = {"GROUND",   "TAXIING", "DEPARTING", "ENROUTE", "DESCENDING",
                                        "APPROACH", "FINAL",   "LANDED",    "UNKNOWN"};
    return c >= 0 && c < 8 ? names[c] : names[8];
}

const char* categoryFacility(int c) {
    static const char* const names[] = {"GND", "GND", "TWR", "CTR", "CTR", "APP", "TWR", "TWR", "?"};
    return c >= 0 && c < 8 ? names[c] : names[8];
}

}  // namespace

void CreateLiveTrafficDialog() {
    MUI_Window* w = &muiLiveTrafficWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    // Carried over MUI_InitWindow so that a refreshed window comes back where it was.
    const int savedLeft = w->savedLeft, savedTop = w->savedTop, useSaved = w->useSaved;
    MUI_InitWindow(w, "Live Traffic \u2014 All Flights", 500, MUI_LAYOUT_SINGLE);
    w->savedLeft = savedLeft;
    w->savedTop = savedTop;
    w->useSaved = useSaved;

    std::vector<LiveFlight> flights;
    LiveTraffic_GetFlights(flights);
    const pilot& f = pilotObj;
    double refLat = 0.0, refLon = 0.0;
    LiveTraffic_ClassificationReference(f, &refLat, &refLon);

    char text[512];
    std::snprintf(text, sizeof text, "%d flights tracked", static_cast<int>(flights.size()));
    MUI_AddSeparator(w, text, 0);
    int named = 0;
    for (const LiveFlight& t : flights)
        if (!t.callsign.empty()) ++named;
    // Rounds up: 45 named flights give (45 + 19) / 20 = 3 pages, and none still gives one.
    const int pages = std::max(1, (named + kFlightsPerPage - 1) / kFlightsPerPage);
    // The stored page can lie past the end when flights have gone since the last build.
    page = std::clamp(page, 0, pages - 1);
    // A half-open range: the third page of 45 covers 40 to 44, shown as "Flights 41-45 of 45".
    const int first = page * kFlightsPerPage, last = std::min(named, first + kFlightsPerPage);
    if (pages > 1) {
        std::snprintf(text, sizeof text, "Flights %d-%d of %d (page %d of %d)", first + 1, last, named, page + 1,
                      pages);
        MUI_AddLabel(w, text, 0, nullptr);
    }
    int shown = 0, index = 0;
    for (const LiveFlight& t : flights) {
        if (t.callsign.empty()) continue;
        // Counts named flights on all pages, not just those drawn, so that it compares with first
        // and last.
        const int at = index++;
        if (at < first || at >= last) continue;
        ++shown;
        int c = static_cast<int>(ClassifyTraffic(t, refLat, refLon));
        if (c > 8) c = 8;
        std::snprintf(text, sizeof text, "%s  [%s]  \u2014  %s  @%s", t.callsign.c_str(), t.modeS, categoryName(c),
                      categoryFacility(c));
        MUI_AddLabel(w, text, 0, themeAccent);
        // The level is the altitude in hundreds of feet, padded to three digits: 3500 ft shows as
        // FL035.
        std::snprintf(text, sizeof text, "  FL%03d  %dkt  hdg%.0f  vr=%+.0fpm  %s", CheckedInt(t.altitudeFt / 100.0f),
                      CheckedInt(t.groundSpeedKt), static_cast<double>(t.heading),
                      static_cast<double>(t.verticalSpeedFpm), t.onGround ? "ON_GND" : "AIRBORNE");
        MUI_AddLabel(w, text, 0, nullptr);
        std::snprintf(text, sizeof text, "  pos: %.4f / %.4f", t.lat, t.lon);
        MUI_AddLabel(w, text, 0, nullptr);
        // Parts the flights of a page. The last named flight gets a spacer only when fewer are
        // shown than tracked: with 20 tracked, 18 named do and 20 named do not.
        if (at + 1 < last || (at + 1 == last && last == named && shown < static_cast<int>(flights.size())))
            MUI_AddSpacer(w, 0);
    }
    // Reached only when no flight has a callsign, since the clamped page otherwise holds at least
    // one.
    if (shown == 0) MUI_AddLabel(w, "No flights with valid callsigns", 0, nullptr);
    MUI_AddSpacer(w, 0);
    if (pages > 1) {
        const int previous = MUI_AddButton(w, "Previous page", kTagPrevious, 0);
        const int next = MUI_AddButton(w, "Next page", kTagNext, 0);
        MUI_SetElementInline(w, next);
        // The buttons are disabled at the ends of the list; the clamp above also corrects a page
        // outside it.
        MUI_SetElementEnabled(w, previous, page > 0);
        MUI_SetElementEnabled(w, next, page + 1 < pages);
    }
    MUI_AddButton(w, "Refresh", kTagRefresh, 0);
    MUI_AddButton(w, "Close", kTagClose, 0);
    w->onAction = LiveTrafficDialogActionCallback;
    MUI_ShowWindow(w);
}

// The page and the request are set before the close is asked for. Close leaves the page alone, so
// the window opens there next time.
void LiveTrafficDialogActionCallback(MUI_Window* window, int, int tag) {
    if (tag == kTagRefresh || tag == kTagPrevious || tag == kTagNext) {
        if (tag == kTagPrevious) --page;
        if (tag == kTagNext) ++page;
        liveTrafficRefreshRequested = 1;
        MUI_RequestClose(window);
    } else if (tag == kTagClose) {
        MUI_RequestClose(window);
    }
}
