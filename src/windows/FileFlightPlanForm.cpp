#include "windows/FileFlightPlanForm.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "flightplan/AirwayGraph.h"
#include "flightplan/FilingValidation.h"
#include "flightplan/FlightPlanWindows.h"
#include "windows/RadioBoxActions.h"
#include "windows/RouteGenerator.h"
#include "windows/SimBriefImport.h"

int fileFlightPlanInsertPending = 0;
int fileFlightPlanInsertFrames = 0;
bool fileFlightPlanHeadless = false;
FileFlightPlanFields fileFlightPlanFields;

namespace {
constexpr const char* kTag = "FileFlightPlan";
constexpr const char* kInsertCaption = "Insert Flightplan";
constexpr const char* kFilingCaption = "Filing Flight Plan . . .";
constexpr int kFormWidth = 750;
constexpr std::size_t kRouteFieldMax = 4095;
constexpr float kFillStart = 0.01f;
constexpr float kFillStep = 0.04f;
constexpr float kFillMax = 0.95f;

MUI_Window* form() { return &muiFileFlightPlanWin; }

bool validIndex(int index) { return index >= 0 && index < form()->elementCount; }

void setInsertCaption(const char* caption) {
    const int i = fileFlightPlanFields.insert;
    MUI_SetLabel(form(), i, caption);
}

void setInsertDefault(bool on) {
    const int i = fileFlightPlanFields.insert;
    if (validIndex(i)) form()->elements[i].isDefault = on ? 1 : 0;
}

int addField(const char* caption, const std::string& value, int tag) {
    return MUI_AddTextField(form(), caption, value.c_str(), tag, 0, 0);
}

std::string number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}
}  // namespace

void CreateFileFlightPlanModern() {
    MUI_Window* w = form();
    const int savedLeft = w->savedLeft;
    const int savedTop = w->savedTop;
    const int useSaved = w->useSaved;
    if (fileFlightPlanWinIsOpen || w->windowId) MUI_DestroyWindow(w);

    fileFlightPlanWinIsOpen = 1;
    SimBrief_FormBuilt();
    MUI_InitWindow(w, "File Flight Plan", kFormWidth, MUI_LAYOUT_SINGLE);
    w->savedLeft = savedLeft;
    w->savedTop = savedTop;
    w->useSaved = useSaved;
    w->onAction = FileFlightPlanModernActionCallback;
    w->onClose = FileFlightPlan_OnClose;
    w->onFrame = FileFlightPlan_OnFrame;

    FileFlightPlanFields& f = fileFlightPlanFields;
    MUI_AddSeparator(w, "Flight Identification", 0);
    f.airline = addField("Airline code (eg. AAL / Cessna)", IcaoFlightName, kFormTagAirline);
    f.flightNumber = addField("Flight number (eg. 67 / D-IEVX)", IcaoFlightNumber, kFormTagFlightNumber);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Route", 0);
    f.departure = addField("Departure ICAO", actualAptICAO, kFormTagDeparture);
    f.arrival = addField("Arrival ICAO", pilotObj.arrICAO, kFormTagArrival);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Altitudes & Speed", 0);
    f.transitionDep =
        addField("Departure transition level [feet]", number(transLevelFLDep * 100), kFormTagTransitionDep);
    f.transitionArr = addField("Arrival transition level [feet]", number(transLevelFLArr * 100), kFormTagTransitionArr);
    f.flightLevel = addField("Flightlevel (eg. 320)", number(pilotObj.plannedFL), kFormTagFlightLevel);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Flight Plan Waypoints", 0);
    f.route = MUI_AddTextArea(w, "", pilotObj.pianoDiVolo.substr(0, kRouteFieldMax).c_str(), kFormTagRoute, 0);
    MUI_SetTooltip(w, f.route, "");
    f.ifr = MUI_AddCheckbox(w, "IFR", pilotObj.vfrFlight ? 0 : 1, kFormTagIfr, 0);
    f.vfr = MUI_AddCheckbox(w, "VFR", pilotObj.vfrFlight ? 1 : 0, kFormTagVfr, 0);
    MUI_SetElementInline(w, f.vfr);
    // The three import and generator buttons get a row of their own: beside IFR and VFR
    // their slots are narrower than the SimBrief caption.
    MUI_AddButton(w, "Generate Random Flight Plan", kFormTagRandomPlan, 0);
    MUI_SetElementInline(w, MUI_AddButton(w, "Generate Random Flight", kFormTagRandomFlight, 0));
    MUI_SetElementInline(w, MUI_AddButton(w, "Fetch Flight plan from SimBrief", kFormTagSimBrief, 0));
    f.manualRunway =
        MUI_AddCheckbox(w, "Manual runway selection", manualRunwaySelection ? 1 : 0, kFormTagManualRunway, 0);
    MUI_SetTooltip(w, f.manualRunway,
                   "On: after Insert, prompt for departure runway + SID. Off: auto-pick best runway by wind.");
    MUI_AddSpacer(w, 0);
    f.insert = MUI_AddButton(w, kInsertCaption, kFormTagInsert, 0);
    MUI_SetDefaultByTag(w, kFormTagInsert);

    fileFlightPlanInsertPending = 0;
    fileFlightPlanInsertFrames = 0;

    if (fileFlightPlanHeadless) {
        // The generators of a headless filing read the airway graph where they need it.
        fileFlightPlanWinIsOpen = 0;
        LogInfo(kTag, "File Flight Plan form created headless for AutoFly");
        return;
    }
    MUI_ShowWindow(w);
    // The form's generators need the airway graph: it is read on a worker from now on, so
    // that a click on them does not read it on the frame.
    AirwayGraph_LoadInBackground();
}

void CreateFileFlightPlanControl(int, int, int, int) { CreateFileFlightPlanModern(); }

void FileFlightPlanModernActionCallback(MUI_Window* window, int, int tag) {
    LogDebug(kTag, ">>> MARKER: FileFlightPlanModernActionCallback tag=%i, fpVecSize=%i", tag,
             static_cast<int>(pilotObj.FlightPlan.size()));
    const FileFlightPlanFields& f = fileFlightPlanFields;
    switch (tag) {
        case kFormTagVfr:
            MUI_SetCheckboxState(window, f.vfr, 1);
            MUI_SetCheckboxState(window, f.ifr, 0);
            break;
        case kFormTagIfr:
            MUI_SetCheckboxState(window, f.ifr, 1);
            MUI_SetCheckboxState(window, f.vfr, 0);
            break;
        case kFormTagManualRunway:
            manualRunwaySelection = MUI_GetCheckboxState(window, f.manualRunway) == 1;
            writeSettings();
            break;
        case kFormTagInsert:
            if (fileFlightPlanInsertPending) break;
            setInsertCaption(kFilingCaption);
            setInsertDefault(false);
            if (validIndex(f.insert)) window->elements[f.insert].progress = kFillStart;
            fileFlightPlanInsertPending = 1;
            fileFlightPlanInsertFrames = 0;
            break;
        case kFormTagRandomPlan:
            GenerateFlightPlan_Execute();
            break;
        case kFormTagRandomFlight:
            RandomDestination_Execute();
            break;
        case kFormTagSimBrief:
            SimBrief_FetchAndPopulate();
            break;
        default:
            break;
    }
}

void FileFlightPlan_OnFrame(MUI_Window* window) {
    const int i = fileFlightPlanFields.insert;
    if (!validIndex(i)) return;
    MUI_Element& button = window->elements[i];
    if (fileFlightPlanInsertPending && button.progress < kFillMax) {
        button.progress = std::min(button.progress + kFillStep, kFillMax);
    } else if (!fileFlightPlanInsertPending && button.progress > 0.0f) {
        button.progress = 0.0f;
        MUI_SetLabel(window, i, kInsertCaption);
        button.isDefault = 1;
    }
}

void FileFlightPlan_ResetInsertButton() {
    const int i = fileFlightPlanFields.insert;
    if (validIndex(i)) {
        MUI_SetLabel(form(), i, kInsertCaption);
        form()->elements[i].isDefault = 1;
        form()->elements[i].progress = 0.0f;
    }
    fileFlightPlanInsertPending = 0;
}

void FileFlightPlan_OnClose(MUI_Window* window) {
    const FileFlightPlanFields& f = fileFlightPlanFields;
    fileFlightPlanWinIsOpen = 0;
    pilotObj.vfrFlight = MUI_GetCheckboxState(window, f.vfr) != 0;
    manualRunwaySelection = MUI_GetCheckboxState(window, f.manualRunway) == 1;
    // Only a whole airport ident is taken; anything else leaves the airport as it was.
    const std::string departure = Filing_AirportCode(MUI_GetTextFieldValue(window, f.departure));
    if (!departure.empty()) pilotObj.depICAO = departure;
    const std::string arrival = Filing_AirportCode(MUI_GetTextFieldValue(window, f.arrival));
    if (!arrival.empty()) pilotObj.arrICAO = arrival;
    const char* route = MUI_GetTextFieldValue(window, f.route);
    if (route[0]) pilotObj.pianoDiVolo = route;
    writeSettings();
    if (pilotObj.isFPFiled == 0) CreateDialogControl(0, 0, 0, 0, "Delivery");
}
