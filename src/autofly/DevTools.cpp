/*
 * Builds the developer tools window from a table of rows and carries out what its buttons ask for.
 * A click reaches onAction, which passes the button's tag to DevTools_HandleTag; that function
 * either calls another module directly or runs one of the local helpers. The helpers work on the
 * shared pilotObj and mostly report through a short on-screen message. The FMS list is a second
 * window with its own action handler, and the parking map may finish on a later frame when its
 * airport must first be read.
 */
#include "autofly/DevTools.h"

#include <cstdio>
#include <string>

#include "XPLMDisplay.h"
#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/RouteGeometry.h"
#include "atc/AltitudeInstruction.h"
#include "autofly/CrossingDebug.h"
#include "autofly/TaxiVizDebug.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayPreview.h"
#include "enroute/DescentController.h"
#include "enroute/WeatherDeviation.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "windows/InfoWindows.h"
#include "windows/ParkingMap.h"
#include "windows/RunwayDialogs.h"

MUI_Window muiFmsWaypointsWin;
// Holds the airport read for the parking map when neither airport of the flight has taxi nodes. It
// sits at file scope because the read can outlast the call that started it.
Parser devToolsParkingAirport;

namespace {

constexpr const char* kNoAirport = "No airport loaded \xE2\x80\x94 file a flight plan first";
constexpr const char* kNoPlan = "No flight plan \xE2\x80\x94 file a flight plan first";
constexpr const char* kFmsEmpty = "FMS is empty \xE2\x80\x94 nothing to show";
constexpr int kForcedDescentAboveAirportFt = 3000;

// Drops the window and index, since the tag alone identifies the action.
void onAction(MUI_Window*, int, int tag) { DevTools_HandleTag(tag); }

enum Row { Separator, Button, Spacer };
// The tag matters for buttons only and must match a case in DevTools_HandleTag; a spacer's caption
// is null and is never read.
struct LayoutRow {
    Row kind;
    const char* caption;
    int tag;
};

// The window from the top.
constexpr LayoutRow kLayout[] = {
    {Separator, "Runway & Taxi", 0},
    {Button, "Change Departure Runway", 901},
    {Button, "Regenerate Taxi Path", 902},
    {Button, "Show Parking Map", 909},
    {Button, "Traffic Taxi Map", 911},
    {Button, "Taxi Visualizer", 912},
    {Spacer, nullptr, 0},
    {Separator, "Flight Plan", 0},
    {Button, "Open Nav Display", 903},
    {Button, "Reset Flight Plan Index", 904},
    {Spacer, nullptr, 0},
    {Separator, "Weather", 0},
    {Button, "Storm ahead 20 NM", 913},
    {Spacer, nullptr, 0},
    {Separator, "FMS", 0},
    {Button, "Print FMS Waypoints", 907},
    {Button, "Show FMS Path", 908},
    {Spacer, nullptr, 0},
    {Separator, "Descent", 0},
    {Button, "Force ILS Descent (3000+arpt)", 910},
    {Spacer, nullptr, 0},
    {Separator, "UI / OSD", 0},
    {Button, "Replay Radio Log Tip", 905},
    {Button, "Show Welcome Dialog", 906},
    {Spacer, nullptr, 0},
    {Separator, "HUD Outline Test", 0},
    {Button, "None (off)", 920},
    {Button, "Outline 4-pass", 921},
    {Button, "Drop Shadow", 922},
    {Button, "Thick Outline 8-pass", 923},
    {Button, "Shadow + Outline", 924},
};

// The HUD outline buttons 920..924: the mode and its message.
constexpr const char* kOutlineMessages[] = {"HUD outline: OFF", "HUD outline: 4-pass outline",
                                            "HUD outline: drop shadow", "HUD outline: 8-pass thick outline",
                                            "HUD outline: shadow + outline"};

void regenerateTaxiPath() {
    pilot& p = pilotObj;
    // Checked before anything is cleared, so without departure taxi nodes the existing route stays
    // as it was.
    if (p.departureAirport.puntiTaxi.empty()) {
        FlashOSD(kNoAirport, 3);
        return;
    }
    // The old route, guide line and lights go first, so a rebuild that finds no route
    // leaves none of them behind.
    p.taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    TracciaTaxiPath(&p);
    TracciaTaxiGuide(&p);
    FlashOSD("Taxi path regenerated", 3);
}

void toggleFmsPath() {
    if (NavDisplay_IsFmsOverlayActive()) {
        // An overlay that is already active makes this press a hide, and the FMS is not looked at.
        NavDisplay_HideFmsOverlay();
        FlashOSD("FMS path overlay hidden", 2);
        return;
    }
    NavDisplay_ShowFmsOverlay();
    // The overlay opens even over an FMS without a positioned entry; such an overlay would
    // show nothing, so it is closed again and the developer told why.
    if (NavDisplay_IsFmsOverlayActive() && !NavDisplay_FmsOverlayPoints().empty()) {
        FlashOSD("FMS path overlay active", 2);
        return;
    }
    NavDisplay_HideFmsOverlay();
    FlashOSD(kFmsEmpty, 3);
}

void showFmsWaypoints() {
    // An open list is torn down and rebuilt, so pressing the button again shows the FMS as it is
    // now. The rows are a snapshot and do not follow later edits.
    if (muiFmsWaypointsWin.isOpen) MUI_DestroyWindow(&muiFmsWaypointsWin);
    MUI_Window* w = &muiFmsWaypointsWin;
    MUI_InitWindow(w, "FMS Waypoints", 420, MUI_LAYOUT_SINGLE);
    const int count = XPLMCountFMSEntries();
    const int displayed = XPLMGetDisplayedFMSEntry();
    const int destination = XPLMGetDestinationFMSEntry();
    char header[64];
    std::snprintf(header, sizeof header, "Entries: %d   Displayed: %d   Dest: %d", count, displayed, destination);
    const float grey[3] = {0.7f, 0.7f, 0.7f};
    MUI_AddLabel(w, header, 0, grey);
    MUI_AddSpacer(w, 0);
    if (count <= 0) MUI_AddLabel(w, "(FMS is empty)", 0, nullptr);
    for (int i = 0; i < count; ++i) {
        // Fresh defaults for every entry keep one row's values from carrying over into the next.
        XPLMNavType type = 0;
        char ident[256] = {};
        XPLMNavRef ref = 0;
        int altitude = 0;
        float lat = 0.0f, lon = 0.0f;
        XPLMGetFMSEntryInfo(i, &type, ident, &ref, &altitude, &lat, &lon);
        // The displayed entry wins when it is also the destination: with both at 3, row 3 gets ">"
        // and no row gets "*".
        const char* marker = i == displayed ? ">" : i == destination ? "*" : " ";
        char line[128];
        // An entry without an ident, such as a bare coordinate, is listed as "(latlon)". snprintf
        // cuts a row that would overflow the buffer.
        std::snprintf(line, sizeof line, "%s[%d] %-8s  ALT:%5d  %.4f,%.4f  t:%d", marker, i,
                      ident[0] ? ident : "(latlon)", altitude, static_cast<double>(lat), static_cast<double>(lon),
                      static_cast<int>(type));
        MUI_AddLabel(w, line, 0, nullptr);
    }
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Close", 99, 0);
    w->onAction = DevTools_FmsWaypointsAction;
    MUI_ShowWindow(w);
    if (w->windowId) XPLMBringWindowToFront(w->windowId);
}

// Picks the airport in order: the arrival model, the departure model, then a read from the airport
// index. A model counts only when its ICAO code is set and it has taxi nodes.
void showParkingMap() {
    pilot& p = pilotObj;
    const Parser* model = nullptr;
    std::string ident;
    if (!p.arrICAO.empty() && !p.arrivalAirport.puntiTaxi.empty()) {
        model = &p.arrivalAirport;
        ident = p.arrICAO;
    } else if (!p.depICAO.empty() && !p.departureAirport.puntiTaxi.empty()) {
        model = &p.departureAirport;
        ident = p.depICAO;
    } else {
        // The arrival code is preferred here too, and the departure code is used only when the
        // arrival one is empty. An arrival that is missing from the index therefore ends in the
        // message, without trying the departure.
        ident = !p.arrICAO.empty() ? p.arrICAO : p.depICAO;
        const auto found = ident.empty() ? IcaoMap.end() : IcaoMap.find(ident);
        // The end test comes first because the iterator may not be dereferenced there; an empty
        // path means there is no file to read.
        if (found == IcaoMap.end() || found->second.path.empty()) {
            FlashOSD(kNoPlan, 3);
            return;
        }
        // An airport larger than a frame's share of its file is read off the frame: the map
        // opens on the frame the read lands.
        if (!AptDat_ReadOrWait(devToolsParkingAirport, ident, found->second.path, found->second.offset,
                               p.magneticVariation, "dev tools parking map", [] { showParkingMap(); })) {
            // The callback runs this whole function again, so the choice of airport is made afresh
            // then, and a flight model loaded in the meantime takes precedence.
            char message[64];
            std::snprintf(message, sizeof message, "Reading %s for the parking map...", ident.c_str());
            FlashOSD(message, 2);
            return;
        }
        // Reached only once the read has reported the model ready.
        model = &devToolsParkingAirport;
    }
    ParkingMap_Show(*model);
    char message[64];
    std::snprintf(message, sizeof message, "Parking Map (%s)", ident.c_str());
    FlashOSD(message, 2);
}

void forceFinalDescent() {
    pilot& p = pilotObj;
    // Both flight fields are set before the descent call, so the instruction it leads to already
    // sees the top of descent as reached and the expedite level raised.
    p.todReached = 1;
    expedite = 10;  // above 4: the next altitude instruction is an expedited one
    // The height passed is relative to the airport, not to sea level; the runway elevation is not
    // added here.
    NaviCheck_impostafaseDiscesa(&p, kForcedDescentAboveAirportFt, true, true, true);
    // Used for the messages alone: an elevation of 433 reads "3000ft above airport (elev 433ft)".
    const double elevation = p.RunwayArrival.heightft;
    char message[128];
    std::snprintf(message, sizeof message, "Forced ILS descent: %dft above airport (elev %.0fft)",
                  kForcedDescentAboveAirportFt, elevation);
    FlashOSD(message, 3);
    LogDebug("operator()", "Force ILS Descent: approachAlt=%d elev=%.0f alt=%.0f dist=%.1fnm",
             kForcedDescentAboveAirportFt, elevation, static_cast<double>(p.alt),
             static_cast<double>(p.distanzaDestinazioneLinear));
}

}  // namespace

void CreateDevToolsDialog() {
    MUI_Window* w = &muiDevToolsWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    // The saved position is taken before MUI_InitWindow and written back after it, so setting up
    // the window again does not lose where the user left it.
    const int left = w->savedLeft, top = w->savedTop, useSaved = w->useSaved;
    MUI_InitWindow(w, "Developer Tools", 300, MUI_LAYOUT_SINGLE);
    w->savedLeft = left;
    w->savedTop = top;
    w->useSaved = useSaved;
    // Rows are added in table order, which is the order on screen, so a new button needs a table
    // row here and a case in DevTools_HandleTag.
    for (const LayoutRow& row : kLayout) {
        if (row.kind == Separator)
            MUI_AddSeparator(w, row.caption, 0);
        else if (row.kind == Button)
            MUI_AddButton(w, row.caption, row.tag, 0);
        else
            MUI_AddSpacer(w, 0);
    }
    w->onAction = onAction;
    MUI_ShowWindow(w);
}

// Acts on the tag alone and needs no open window, so it can also be called directly. Unknown tags
// do nothing.
void DevTools_HandleTag(int tag) {
    pilot& p = pilotObj;
    switch (tag) {
        case 901:
            // The runway chooser works on the departure, so a departure code must be set first.
            if (p.depICAO.empty())
                FlashOSD(kNoAirport, 3);
            else
                CreateChooseRunwayControl(&p, 1);
            break;
        case 902:
            regenerateTaxiPath();
            break;
        case 903:
            NavDisplay_Toggle();
            break;
        case 904:
            SetFlightPlanIndex(&p, 0, "Dev tools: reset FP idx");
            FlashOSD("Flight plan index reset to 0", 3);
            break;
        case 906:
            CreateWelcomeDialog();
            break;
        case 907:
            showFmsWaypoints();
            break;
        case 908:
            toggleFmsPath();
            break;
        case 909:
            showParkingMap();
            break;
        case 910:
            forceFinalDescent();
            break;
        case 911:
            CrossingDebug_Toggle();
            break;
        case 912:
            TaxiVizDebug_Toggle();
            break;
        case 913:
            WeatherDeviation_DeveloperCreateStormAhead(&p, 20.0f);
            break;
        case 920:
        case 921:
        case 922:
        case 923:
        case 924:
            // The case labels limit the tag to 920..924, which keeps the index within the five
            // messages: 922 gives mode 2 and "HUD outline: drop shadow". A new mode needs a label,
            // a message and a button together.
            hudOutlineMode = tag - 920;
            FlashOSD(kOutlineMessages[tag - 920], 5);
            break;
        default:  // 905 "Replay Radio Log Tip" and the tags without a button
            break;
    }
}

void DevTools_FmsWaypointsAction(MUI_Window* window, int, int tag) {
    // Tag 99 is the Close button added in showFmsWaypoints. The handler asks for the close instead
    // of destroying the window whose callback is still running.
    if (tag == 99) MUI_RequestClose(window);
}
