/*
 * Builds the in-flight request window and the window of plan entries, and turns their button tags
 * into changes of the shared pilotObj. Each build of the request window stores the text field
 * indices and the enabled state in one record, which the actions use to read typed values and the
 * frame callback uses to see when a rebuild is due. Clicks reach a switch by tag through small
 * adapters. A level change and an emergency both check their input first and leave the flight
 * untouched when it is refused. An accepted emergency then clears the radio, replaces the arrival,
 * rebuilds the path and makes the call, in that order.
 */
#include "windows/AtcDialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "airport/RunwaySelection.h"
#include "atc/AltitudeInstruction.h"
#include "atc/CenterCalls.h"
#include "atc/Emergency.h"
#include "atc/EnrouteRequests.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "display/Overlay.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "ui/Monitors.h"
#include "ui/WarningWindow.h"
#include "windows/RunwayDialogs.h"

namespace {

constexpr const char* kTag = "AtcDialog";
constexpr const char* kWarningTitle = "Vorlane - Warning";
constexpr int kDialogWidth = 380, kJumpWidth = 300;
// 619 - 600 + 1 = 20 buttons, so a button made for a plan entry has a tag that
// JumpToWaypointModernAction accepts.
constexpr int kMaxJumpButtons = kJumpTagLast - kJumpTagFirst + 1;
constexpr size_t kMaxIdent = 15;
constexpr int kMaxFlightLevel = 510;
constexpr float kRefreshSeconds = 2.0f;
constexpr float kFeetPerMetre = 3.2808f;

// Kept between the build and the actions: the two text fields (-1 when not shown) and
// the enabled state of the requests with the time it was computed.
struct DialogState {
    int levelField = -1;
    int emergencyField = -1;
    bool enabled = false;
    // Also moved on by dialogFrame at each check, so it holds the time of the last build or the
    // last check, whichever came later.
    float builtAt = 0.0f;
};
DialogState dialog;

float now() { return XPLMGetElapsedTime(); }

// Clears the open flag itself, so the flag is right at once and does not depend on when the close
// callback runs.
void closeDialog() {
    MUI_RequestClose(&muiAtcDialogWin);
    AtcDialogIsOpen = 0;
}

// One warning at a time: while one is open, a new text is dropped and not queued.
void warn(const char* line) {
    if (!warningIsOpen) CreateWarningWinControl(0, 0, 0, 0, kWarningTitle, line);
}

// The ident of the airport nearest to the aircraft, or the departure airport when the
// navigation database has none.
std::string nearestAirport() {
    float lat = DataRefs_ReadFloat(AircrafLatRef, static_cast<float>(pilotObj.lat));
    float lon = DataRefs_ReadFloat(AircrafLonRef, static_cast<float>(pilotObj.lon));
    // Without a name or ident fragment, the SDK returns the airport nearest to the given position.
    const XPLMNavRef ref = XPLMFindNavAid(nullptr, nullptr, &lat, &lon, nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return std::string(actualAptICAO).substr(0, kMaxIdent);
    char id[32] = {};
    XPLMGetNavAidInfo(ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id, nullptr, nullptr);
    return std::string(id).substr(0, kMaxIdent);
}

// Finds the marker in either case anywhere in the name: "[H] City" matches at i = 0, "City [h]" at
// i = 5.
bool isHeliportName(const std::string& name) {
    // The 2 is added on the left because size() is unsigned: for a one-letter name, size() - 2
    // would wrap to a huge number and the loop would read past the end.
    for (size_t i = 0; i + 2 < name.size(); ++i)
        if (name[i] == '[' && (name[i + 1] == 'h' || name[i + 1] == 'H') && name[i + 2] == ']') return true;
    return false;
}

void dialogAction(MUI_Window* window, int, int tag) { AtcDialogModernAction(window, static_cast<unsigned int>(tag)); }

void dialogClosed(MUI_Window*) { AtcDialogIsOpen = 0; }

// Rebuilds the window when the flight has moved into or out of the state in which requests are
// allowed, for example at an emergency declared while the dialog is open.
void dialogFrame(MUI_Window*) {
    const float t = now();
    // With builtAt = 100, a frame at 101 returns and one at 102 checks. A time below builtAt also
    // checks at once, so a clock that starts again does not stall the refresh.
    if (t - dialog.builtAt < kRefreshSeconds && t >= dialog.builtAt) return;
    dialog.builtAt = t;
    // A rebuild refills both text fields from the flight and loses what is being typed, so it is
    // done only on a change.
    if (AtcDialog_RequestsEnabled(pilotObj) != dialog.enabled) CreateAtcDialogModern();
}

void jumpAction(MUI_Window* window, int, int tag) { JumpToWaypointModernAction(window, tag); }

void jumpClosed(MUI_Window*) {}

// "Change FL": the typed level becomes the planned one and is asked of the Center.
void changeLevel() {
    // Without a level field the text "0" stands in, which the parser refuses, so the action ends
    // in the warning.
    const char* text = dialog.levelField >= 0 ? MUI_GetTextFieldValue(&muiAtcDialogWin, dialog.levelField) : "0";
    int level = 0;
    // Nothing in the flight has changed at this point, and the dialog stays open after the warning
    // so that the pilot can correct the text.
    if (!AtcDialog_ParseFlightLevel(text, &level)) {
        LogInfo(kTag, "Change FL refused: \"%s\" is no flight level from 1 to %d", text, kMaxFlightLevel);
        warn("flight level incorrect");
        return;
    }
    // The new level and the request flags are in place before the call to the Center is made,
    // since that call is handed the same flight.
    pilotObj.plannedFL = level;
    drawFlighLevels(&pilotObj);
    requestedFLChange = true;
    expedite = 0;
    CenterInitialCallFlightLevelChange(&pilotObj);
    closeDialog();
}

// The airport an emergency diverts to, as the pilot chose it.
std::string emergencyDestination(const pilot& f) {
    if (static_cast<int>(f.flightPhase) >= static_cast<int>(FlightPhase::Approach))
        return f.arrICAO.substr(0, kMaxIdent);
    const char* typed =
        dialog.emergencyField >= 0 ? MUI_GetTextFieldValue(&muiAtcDialogWin, dialog.emergencyField) : "";
    if (typed[0] == '\0') return nearestAirport();
    return AtcDialog_EmergencyIdent(typed);
}

// What the navigation database knows of a diversion airport.
struct FoundAirport {
    float lat = 0.0f, lon = 0.0f, elevationM = 0.0f;
    char name[256] = {};
};

// Looks the airport up near the end of the plan (near the aircraft with an empty plan).
bool findAirport(const pilot& f, const std::string& ident, FoundAirport* out) {
    float lat = 0.0f, lon = 0.0f;
    if (f.FlightPlan.empty()) {
        WriteLogLine("searching arrival airport close to aircraft");
        lat = static_cast<float>(f.lat);
        lon = static_cast<float>(f.lon);
    } else {
        LogDebug(kTag, "searching arrival airport close to the last flight plan fix available %s",
                 f.FlightPlan.back().name.c_str());
        lat = f.FlightPlan.back().lat;
        lon = f.FlightPlan.back().lon;
    }
    if (ident.empty()) return false;
    const XPLMNavRef ref = FindNavAidByIdent(ident.c_str(), &lat, &lon, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return false;
    XPLMGetNavAidInfo(ref, nullptr, &out->lat, &out->lon, &out->elevationM, nullptr, nullptr, nullptr, out->name,
                      nullptr);
    return true;
}

// The arrival becomes the diversion airport: its name, elevation and position, its
// description read into the arrival model and its runway chosen. The departure model
// stays as it is.
void makeArrival(pilot& f, const std::string& ident, const FoundAirport& a) {
    f.arrICAO = ident;
    // The SDK gives the elevation in metres: 100 m becomes 328.08 ft.
    f.arrAirportHeightFt = a.elevationM * kFeetPerMetre;
    f.arrFullName = a.name;
    f.LatDestino = a.lat;
    f.LonDestino = a.lon;
    f.preferedArrRwyID = 0;  // a runway chosen for the old arrival means nothing here
    LogInfo(kTag, "Emergency: target airport found: %s, %s", ident.c_str(), a.name);
    LogInfo(kTag, "Emergency: target airport set by user to %s, looking for airport information", ident.c_str());
    // find is used because operator[] would add an empty entry to the index for an unknown ident.
    const auto entry = IcaoMap.find(ident);
    AptDat_ForgetReadOrWait();  // the old arrival's read, if one is waited for, lands nowhere
    f.arrivalAirport = Parser();  // nothing of the old arrival's stays while the new one is read
    if (entry != IcaoMap.end() && !entry->second.path.empty()) {
        // One larger than a frame's share of its file is read off the frame: the arrival build
        // and the controller's answer that follow wait for it, and go on on the frame it lands.
        AptDat_ReadOrWait(f.arrivalAirport, ident, entry->second.path, entry->second.offset, f.magneticVariation,
                          "emergency airport", {});
    } else {
        // The emergency still goes ahead: the arrival keeps its ident, name and position with an
        // empty airport model.
        LogError(kTag, "emergency airport %s is not in the airport index: no runways known", ident.c_str());
    }
    LogDebug(kTag, "Emergency: set matching runway for emergency landing...");
    f.RunwayArrival = pilot::runwayInfo();  // no runway of the old arrival stays
    SetMatchingRunway(&f, 0);
}

// "Declare emergency". The airport is checked before anything changes: an unknown airport
// or a heliport only gives the warning.
void declareEmergency() {
    pilot& f = pilotObj;
    const std::string dest = emergencyDestination(f);
    LogDebug(kTag, "Emergency destination airport '%s'", dest.c_str());
    // An empty ident counts as a change even if arrICAO is empty too, so that it reaches
    // findAirport and is refused there.
    const bool changeAirport = dest.empty() || dest != f.arrICAO;
    FoundAirport found;
    // A destination equal to the present arrival needs no lookup and no makeArrival, so its loaded
    // model is kept.
    if (changeAirport) {
        if (!findAirport(f, dest, &found)) {
            LogError(kTag, "Emergency: airport not found to set runway height: %s.", dest.c_str());
            warn("airport not found");
            return;
        }
        if (isHeliportName(found.name)) {
            LogError(kTag, "Emergency: %s (%s) is a heliport; no emergency declared", dest.c_str(), found.name);
            warn("Emergency ICAO is an heliport");
            return;
        }
    }

    // From here on the declaration is final. AtcDialog_RequestsEnabled now returns false, which
    // turns off the other requests at the next build.
    f.emergencyDeclared = true;
    pipeline.clear();
    if (readbackWinIsOpen == 1) {
        MUI_DestroyWindow(&muiReadbackWin);
        readbackWinIsOpen = 0;
    }
    // These windows offer choices made for the flight as it was, such as the runways of the old
    // arrival, so they are asked to close before the arrival is replaced.
    for (MUI_Window* w : {&muiDialogControlWin, &muiChooseRunwayWin, &muiJumpToWaypointWin})
        if (w->isOpen) MUI_RequestClose(w);
    dialogIsOpen = 0;

    if (changeAirport)
        makeArrival(f, dest, found);
    else
        LogInfo(kTag, "Emergency: landing airport unchanged %s", dest.c_str());

    // Set on both sides of the rebuild: the radio counts as busy while the path is built, and
    // again when DeclareEmergency runs, whatever the rebuild left in the flag.
    f.isRadioBusy = 1;
    BuildImmediateArrivalPath(&f, "Emergency declared — rebuild FP", true, true, true);
    f.isRadioBusy = 1;
    DeclareEmergency(&f);
    closeDialog();
}

void toggleFlightInformation() {
    if (!flightStatsIsActive) {
        flightStatsIsActive = true;
        OSD_Show(&flightInfoOSD);
        if (developerDEBUG) OSD_Show(&debugInfoOSD);
    } else {
        flightStatsIsActive = false;
        OSD_Hide(&flightInfoOSD);
    }
}

}  // namespace

// The phase is compared by its number, so the result depends on the order of the FlightPhase
// values: the phase with value 0 is refused and all higher ones pass.
bool AtcDialog_RequestsEnabled(const pilot& f) {
    return static_cast<int>(f.flightPhase) >= 1 && f.onGround == 0 && !f.emergencyDeclared;
}

// Leaves *level alone on failure. " 320" and "320ft" both give 320, while "FL320" has no digits at
// the start and is refused, as are "0" and "511".
bool AtcDialog_ParseFlightLevel(const char* text, int* level) {
    if (!text) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The range is checked on the long, before the cast to int, so a large value cannot be cut
    // down to one that looks valid.
    if (end == text || errno == ERANGE || value < 1 || value > kMaxFlightLevel) return false;
    *level = static_cast<int>(value);
    return true;
}

// "k-jfk " becomes "KJFK". A null text gives an empty ident. The limit counts the kept characters,
// not the typed ones.
std::string AtcDialog_EmergencyIdent(const char* text) {
    std::string ident;
    for (const char* c = text; c && *c && ident.size() < kMaxIdent; ++c) {
        // isalnum is undefined for negative char values, hence the unsigned type. The test against
        // 0x80 also keeps out the bytes of accented letters, whatever the locale.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x80 && std::isalnum(u)) ident += static_cast<char>(std::toupper(u));
    }
    return ident;
}

// Follows the same phase rule as emergencyDestination, so from Approach on the field shows the
// airport that will really be used.
std::string AtcDialog_SuggestedAirport(const pilot& f) {
    if (static_cast<int>(f.flightPhase) >= static_cast<int>(FlightPhase::Approach))
        return f.arrICAO.substr(0, kMaxIdent);
    return nearestAirport();
}

void CreateAtcDialogModern() {
    MUI_Window* w = &muiAtcDialogWin;
    if (w->isOpen) MUI_DestroyWindow(w);  // remembers where the user left it
    // Copied after the destroy, which updates them, and before MUI_InitWindow sets the record up
    // anew. MUI_PlaceSavedOr gets them back below.
    const int savedLeft = w->savedLeft, savedTop = w->savedTop, savedValid = w->useSaved;
    AtcDialogIsOpen = 1;

    MUI_InitWindow(w, "ATC Dialog", kDialogWidth, MUI_LAYOUT_SINGLE);
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    MUI_PlaceSavedOr(w, savedValid, savedLeft, savedTop, left + 400, bottom + 400);

    // The new window may lack either field: a VFR flight has no level field, a declared emergency
    // no airport field. An index left from the last build would read some other element.
    dialog.levelField = dialog.emergencyField = -1;
    w->onAction = dialogAction;
    w->onClose = dialogClosed;
    w->onFrame = dialogFrame;
    const pilot& f = pilotObj;
    const bool e = AtcDialog_RequestsEnabled(f);

    MUI_AddSeparator(w, "Utilities", 0);
    MUI_AddButton(w, "Nav Display", kAtcTagNavDisplay, 0);
    MUI_AddButton(w, "Flight Informations", kAtcTagFlightInfo, 0);

    // VFR flights get no altitude section, and after the top of descent a label takes the place of
    // the level field and its button.
    if (!f.vfrFlight) {
        MUI_AddSeparator(w, "Altitude", 0);
        if (f.todReached) {
            MUI_AddLabel(w, "Top of descent reached", 0, nullptr);
        } else {
            char level[16];
            std::snprintf(level, sizeof level, "%i", f.plannedFL);
            dialog.levelField = MUI_AddTextField(w, "Request FL (eg: 320)", level, -1, 0, 0);
            MUI_SetElementEnabled(w, dialog.levelField, e);
            MUI_SetElementEnabled(w, MUI_AddButton(w, "Change FL", kAtcTagChangeLevel, 0), e);
        }
    }

    MUI_AddSeparator(w, "Emergency", 0);
    if (f.emergencyDeclared) {
        MUI_AddLabel(w, "Emergency declared", 0, nullptr);
    } else {
        MUI_SetElementEnabled(w, MUI_AddButton(w, "Declare emergency", kAtcTagEmergency, 0), e);
        dialog.emergencyField = MUI_AddTextField(w, "", AtcDialog_SuggestedAirport(f).c_str(), -1, 0, 0);
        MUI_SetElementInline(w, dialog.emergencyField);
        MUI_SetElementEnabled(w, dialog.emergencyField, e);
    }

    MUI_AddSeparator(w, "Flight", 0);
    // A jump needs another entry to go to, so the button is left out for plans with fewer than
    // two.
    if (f.FlightPlan.size() >= 2)
        MUI_SetElementEnabled(w, MUI_AddButton(w, "Jump to waypoint", kAtcTagJumpToWaypoint, 0), e);
    char cancel[32];
    std::snprintf(cancel, sizeof cancel, "Cancel %s", f.vfrFlight ? "VFR" : "IFR");
    MUI_SetElementEnabled(w, MUI_AddButton(w, cancel, kAtcTagCancel, 0), e);
    // Depends on the landing information alone and not on e, so the runway can still be changed
    // after an emergency was declared.
    MUI_SetElementEnabled(w, MUI_AddButton(w, "Change Arrival Runway", kAtcTagArrivalRunway, 0),
                          f.informazioniDiAtterraggioComunicate == 1);

    // The default goes to the first enabled button that is not one of the two display switches:
    // "Change FL" for an IFR flight before the descent, "Declare emergency" for a VFR flight. With
    // every request disabled none is set.
    for (int i = 0; i < w->elementCount; ++i) {
        const MUI_Element& el = w->elements[i];
        if (el.kind == MUI_BUTTON && el.enabled && el.tag != kAtcTagNavDisplay && el.tag != kAtcTagFlightInfo) {
            MUI_SetDefaultByTag(w, el.tag);
            break;
        }
    }

    // Stores the state the elements were built with, so that dialogFrame compares against what is
    // on the screen.
    dialog.enabled = e;
    dialog.builtAt = now();
    MUI_ShowWindow(w);
}

void Windows_CreaAtcDialog(int, int, int, int) { CreateAtcDialogModern(); }

void AtcDialogModernAction(MUI_Window*, unsigned int tag) {
    // changeLevel and declareEmergency close the dialog themselves, and only when they succeed.
    // The two display switches leave it open.
    switch (tag) {
        case kAtcTagArrivalRunway:
            closeDialog();
            ArrRwyDialog_ResetArrivalSelection();
            CreateArrivalRunwayDialog();
            break;
        case kAtcTagChangeLevel:
            changeLevel();
            break;
        case kAtcTagEmergency:
            declareEmergency();
            break;
        case kAtcTagJumpToWaypoint:
            CreateJumpToWaypointModern();
            closeDialog();
            break;
        case kAtcTagCancel:
            Radio_CancelIFR(&pilotObj);
            closeDialog();
            break;
        case kAtcTagNavDisplay:
            NavDisplay_Toggle();
            break;
        case kAtcTagFlightInfo:
            toggleFlightInformation();
            break;
        default:
            break;
    }
}

void CreateJumpToWaypointModern() {
    MUI_Window* w = &muiJumpToWaypointWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    const int savedLeft = w->savedLeft, savedTop = w->savedTop, savedValid = w->useSaved;
    MUI_InitWindow(w, "Jump to Waypoint", kJumpWidth, MUI_LAYOUT_SINGLE);
    // The place is put back only when one was saved, otherwise the placement made by
    // MUI_InitWindow stands.
    if (savedValid) {
        w->savedLeft = savedLeft;
        w->savedTop = savedTop;
        w->useSaved = 1;
    }
    w->onAction = jumpAction;
    w->onClose = jumpClosed;

    MUI_AddLabel(w, "Next waypoint:", 0, nullptr);
    MUI_AddSpacer(w, 0);
    const pilot& f = pilotObj;
    // A plan of 35 entries is listed from index 0 to 19, since there are tags for 20 only.
    const int count = std::min(static_cast<int>(f.FlightPlan.size()), kMaxJumpButtons);
    for (int i = 0; i < count; ++i) {
        char caption[128];
        const char* name = f.FlightPlan[static_cast<size_t>(i)].name.c_str();
        if (i == f.actualFlightPlanIndex)
            std::snprintf(caption, sizeof caption, "%s *", name);
        else
            std::snprintf(caption, sizeof caption, "%s", name);
        // The tag carries the plan index: the third entry gets 602.
        MUI_AddButton(w, caption, kJumpTagFirst + i, 0);
    }
    MUI_AddSpacer(w, 0);
    MUI_AddLabel(w, "* Current waypoint", 0, nullptr);
    if (count > 0) MUI_SetDefaultByTag(w, kJumpTagFirst);
    MUI_ShowWindow(w);
}

void JumpToWaypointModernAction(MUI_Window* window, int tag) {
    if (tag < kJumpTagFirst || tag > kJumpTagLast) return;
    const int i = tag - kJumpTagFirst;
    pilot& f = pilotObj;
    // The plan can have changed since the window was built, so the index is checked again. The
    // click applies to whatever entry is now at that place.
    if (i < static_cast<int>(f.FlightPlan.size())) {
        SetFlightPlanIndex(&f, i, "JumpToWaypoint dialog click");
        // FMS entries are numbered on their own, so the plan index is converted before the
        // direct-to is programmed.
        if (enableFmcProgramming) FmsDirectTo(&f, FmsEntryForPlanIndex(&f, i));
    }
    MUI_RequestClose(window ? window : &muiJumpToWaypointWin);
}
