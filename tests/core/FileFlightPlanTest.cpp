// The File Flight Plan form and its filing with the plugin started under the simulated host
// at a Seattle-Tacoma gate: the radio box opens the form, the user types into it and
// presses Insert, the filing runs on the third frame; refused inputs leave the flight as
// it was; the commit ways; the form's own buttons and close box; the Departure Runway
// dialog reached through the form; a pasted route; the warning window kept open; the saved
// plan across a reset; a take-off without clearance after filing at the gate.
#include "FmsIdents.h"
#include "FormInput.h"
#include "StartedPlugin.h"

#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/NavDataFixCache.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "display/NavDisplay.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/Reset.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FlightPlanFiling.h"
#include "windows/RunwayDialogs.h"
#include "xpsim/Scenario.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace file_FileFlightPlanTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginEnable(void);
PLUGIN_API void XPluginDisable(void);

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr double kSeaDelivery = 128000;
constexpr const char* kCom1 = "sim/cockpit2/radios/actuators/com1_frequency_hz_833";

// What a filing writes, to compare before and after a refused one.
std::string flightDigest() {
    const pilot& f = pilotObj;
    std::ostringstream out;
    out << f.depICAO << '|' << f.arrICAO << '|' << f.pianoDiVolo << '|' << f.plannedFL << '|' << f.nomeVolo << '|'
        << f.FlightPlan.size() << '|' << f.isFPFiled << '|' << isFPFiled << '|' << f.vfrFlight << '|'
        << f.arrAirportHeightFt << '|' << f.depFullName << '|' << f.departureAirport.runways.size() << '|'
        << transLevelFLDep << '|' << transLevelFLArr << '|' << IcaoFlightName << '|' << IcaoFlightNumber << '|'
        << actualAptICAO << '|' << pianoDiVolo << '|' << arrAirportICAO << '|' << actualFrequency;
    return out.str();
}

std::vector<std::string> planNames(int order) {
    std::vector<std::string> out;
    for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan)
        if (e.order == order) out.push_back(e.name);
    return out;
}

std::vector<std::string> previewLabels() {
    std::vector<std::string> out;
    for (const NavPreviewPoint& p : NavDisplay_PreviewPoints()) out.push_back(p.label);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// What the stand-in clipboard holds for Ctrl+V.
std::string clipboardText;
bool testClipboard(std::string& text) {
    text = clipboardText;
    return true;
}

class FileFlightPlanTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=false\n", true);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        xpsim::runFrames(3);
        tune(kSeaDelivery);
        // This installation's navigation fixes read, so a filing runs at its third frame.
        NavDataFixCache_Forget();
        EnsureNavDataCacheLoaded();
    }
    void TearDown() override {
        testsupport::resetFilingGlobals();
        StartedPluginTest::TearDown();
    }

    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(kCom1, {khz}, &error)) << error;
        xpsim::runFrame();
    }
    static double com1() {
        std::vector<double> v;
        std::string error;
        EXPECT_TRUE(xpsim::getDatarefValues(kCom1, &v, &error)) << error;
        return v.empty() ? 0.0 : v[0];
    }
    static void runScenario(const std::string& text) { testsupport::runScenarioText(text); }
    // Clicks into a field of the form, erases what it holds and types the text, as a user.
    static void typeInto(int index, const std::string& text) {
        testsupport::typeIntoField(muiFileFlightPlanWin, index, text);
        EXPECT_STREQ(MUI_GetTextFieldValue(&muiFileFlightPlanWin, index), text.c_str());
    }
    static void setField(int index, const char* text) { MUI_SetTextFieldValue(&muiFileFlightPlanWin, index, text); }
    // The form built with a plan that files: KSEA to KPDX at FL350.
    static void validForm() {
        CreateFileFlightPlanModern();
        xpsim::runFrame();
        const FileFlightPlanFields& f = fileFlightPlanFields;
        setField(f.airline, "DAL");
        setField(f.flightNumber, "1234");
        setField(f.departure, "KSEA");
        setField(f.arrival, "KPDX");
        setField(f.flightLevel, "350");
        setField(f.route, "SUMMA");
        manualRunwaySelection = false;
    }
    static const MUI_Element& insertButton() { return muiFileFlightPlanWin.elements[fileFlightPlanFields.insert]; }
    static std::string warningShown() {
        if (!warningIsOpen) return "";
        for (int i = 0; i < muiWarningWin.elementCount; ++i)
            if (muiWarningWin.elements[i].kind == MUI_LABEL) return muiWarningWin.elements[i].caption;
        return "";
    }
    static void dismissWarning() {
        // The warning raised in front of the form (a later click may have raised the form)
        // and drawn.
        if (muiWarningWin.windowId) XPLMBringWindowToFront(muiWarningWin.windowId);
        xpsim::runFrame();
        if (warningIsOpen) {
            ASSERT_TRUE(click("Ok"));
        }
        xpsim::runFrame();
        EXPECT_EQ(warningIsOpen, 0);
    }
    // The radio box's "File flight plan", then the plan typed in: Delta 1234 to Portland at
    // FL240 via SUMMA.
    void openAndFillTheForm() {
        xpsim::runSeconds(2.0);
        runScenario("click-text \"^File flight plan$\"\n");
        xpsim::runFrame();
        ASSERT_EQ(fileFlightPlanWinIsOpen, 1);
        const FileFlightPlanFields& f = fileFlightPlanFields;
        typeInto(f.airline, "DAL");
        typeInto(f.flightNumber, "1234");
        typeInto(f.arrival, "KPDX");
        typeInto(f.flightLevel, "240");
        typeInto(f.route, "SUMMA");
    }
    // Insert with "Manual runway selection" on (as at first run): the Departure Runway dialog,
    // runway 16L picked and its SIDs listed by the navigation run; the main tick runs on.
    void insertAndPickRunway16L() {
        ASSERT_TRUE(manualRunwaySelection);
        runScenario("click-text \"^Insert Flightplan$\"\n");
        xpsim::runFrames(4);
        ASSERT_TRUE(muiDepRunwayWin.isOpen) << warningShown();
        ASSERT_TRUE(click("Runway 16L"));
        xpsim::runSeconds(1.0);
        ASSERT_FALSE(depRwyPendingSearch);
        ASSERT_EQ(pilotObj.numeroDiSidTrovate, 3);
    }
    // Through the form and the dialog with the SID row (or "Automatic SID") clicked, then
    // Confirm: SUMMA2 is filed, previewed, programmed and cleared.
    void fileWithTheDialogsSidChoice(const std::string& choice) {
        openAndFillTheForm();
        insertAndPickRunway16L();
        EXPECT_EQ(isFPFiled, 0) << "filed only on Confirm";
        ASSERT_TRUE(click(choice));
        xpsim::runSeconds(1.0);
        if (choice == "SUMMA2") {
            const std::vector<std::string> preview = previewLabels();
            EXPECT_TRUE(contains(preview, "RWY 16L"));
            EXPECT_TRUE(contains(preview, "LACRE")) << "the preview shows the ticked SID";
            EXPECT_TRUE(contains(preview, "BLAKO"));
        }
        EXPECT_FALSE(pilotObj.sidFiled) << "nothing is filed behind the open dialog";
        ASSERT_TRUE(click("Confirm"));
        xpsim::runFrame();
        EXPECT_FALSE(muiDepRunwayWin.isOpen);
        EXPECT_EQ(isFPFiled, 1);
        ASSERT_GE(pilotObj.selectedSID, 0);
        ASSERT_LT(static_cast<std::size_t>(pilotObj.selectedSID), pilotObj.sids.size());
        EXPECT_EQ(pilotObj.sids[static_cast<std::size_t>(pilotObj.selectedSID)].name, "SUMMA2");
        EXPECT_TRUE(pilotObj.sidFiled);
        EXPECT_EQ(planNames(kLegSid), (std::vector<std::string>{"LACRE", "BLAKO"}));
        const std::vector<std::string> fms = testsupport::fmsIdents();
        EXPECT_TRUE(contains(fms, "LACRE") && contains(fms, "BLAKO")) << "the FMS holds the SID";

        const std::string clearance = clearanceText();
        EXPECT_NE(clearance.find("#SUMMA2#"), std::string::npos) << clearance;
        EXPECT_NE(clearance.find("*16L*"), std::string::npos) << clearance;
    }
    // Plays the radio until the clearance (id 30) waits for its readback; its text.
    static std::string clearanceText() {
        for (double t = 0.0; t < 60.0 && !pipeline.isWaitingForConfirm(); t += 0.5) xpsim::runSeconds(0.5);
        if (!pipeline.isWaitingForConfirm() || pipeline.currentMessage().id != 30) return "";
        return pipeline.currentMessage().text;
    }
};

}  // namespace

TEST_F(FileFlightPlanTest, UserFilesThroughTheFormAndThePlanStartsWithTheSid) {
    xpsim::runSeconds(2.0);
    runScenario("click-text \"^File flight plan$\"\n");  // the radio box offers the form at delivery
    xpsim::runFrame();
    ASSERT_EQ(fileFlightPlanWinIsOpen, 1);
    EXPECT_STREQ(muiFileFlightPlanWin.title, "File Flight Plan");
    const FileFlightPlanFields& f = fileFlightPlanFields;
    EXPECT_STREQ(MUI_GetTextFieldValue(&muiFileFlightPlanWin, f.departure), "KSEA") << "the gate's airport";

    typeInto(f.airline, "DAL");
    typeInto(f.flightNumber, "1234");
    typeInto(f.arrival, "kpdx");
    typeInto(f.flightLevel, "350");
    typeInto(f.route, "SID SUMMA STAR");
    ASSERT_TRUE(manualRunwaySelection) << "on at first run";
    ASSERT_TRUE(click("Manual runway selection"));
    ASSERT_FALSE(manualRunwaySelection) << "the runway and SID are chosen automatically";
    pilotObj.aircraftMassKg = 140000.0f;
    runScenario("click-text \"^Insert Flightplan$\"\n");

    // Two frames with the progress fill, the filing on the third.
    for (int frame = 1; frame <= 2; ++frame) {
        xpsim::runFrame();
        EXPECT_EQ(isFPFiled, 0) << "frame " << frame;
        EXPECT_STREQ(insertButton().caption, "Filing Flight Plan . . .");
        EXPECT_GT(insertButton().progress, 0.0f);
    }
    ASSERT_TRUE(click("Filing Flight Plan . . .")) << "a second click while pending";
    xpsim::runFrame();
    ASSERT_EQ(isFPFiled, 1) << warningShown();
    EXPECT_EQ(pilotObj.isFPFiled, 1);
    EXPECT_EQ(fileFlightPlanInsertAborted, 0);
    EXPECT_EQ(logCount("Flight Plan filed: (KSEA) SUMMA (KPDX)"), 1) << "one filing for the two clicks";
    EXPECT_EQ(fileFlightPlanWinIsOpen, 0);
    EXPECT_FALSE(muiFileFlightPlanWin.isOpen);

    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
    EXPECT_EQ(pilotObj.pianoDiVolo, "SUMMA") << "the procedure words are taken out";
    EXPECT_EQ(pilotObj.plannedFL, 350);
    EXPECT_STREQ(pilotObj.nomeVolo, "Delta @1234@ Heavy");
    EXPECT_TRUE(pilotObj.sidFiled);
    ASSERT_GT(pilotObj.numeroDiSidTrovate, 0);
    ASSERT_FALSE(pilotObj.FlightPlan.empty());
    EXPECT_EQ(pilotObj.FlightPlan.front().order, kLegSid) << "the plan starts with the SID";
    // The runway by the wind, the SID of the fixture CIFP that ends where the route begins.
    EXPECT_STREQ(pilotObj.departureRunway, "16L");
    EXPECT_EQ(pilotObj.sids[static_cast<std::size_t>(pilotObj.selectedSID)].name, "SUMMA2");
    EXPECT_EQ(planNames(kLegSid), (std::vector<std::string>{"LACRE", "BLAKO"}));
    EXPECT_EQ(planNames(kLegEnroute), std::vector<std::string>{"SUMMA"});
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway KPDX") << "the destination closes the plan";
    EXPECT_EQ(pilotObj.FlightPlan.back().order, kLegFinal);
    EXPECT_EQ(XPLMCountFMSEntries(), static_cast<int>(pilotObj.FlightPlan.size()) + 2)
        << "the FMS holds departure, plan and arrival";
}

TEST_F(FileFlightPlanTest, RefusedInputsShowTheirWarningAndLeaveTheFlightAsItWas) {
    struct Case {
        const char* what;
        int FileFlightPlanFields::*field;
        const char* text;
        const char* warning;  // "" = files
    };
    const Case cases[] = {
        {"unknown arrival", &FileFlightPlanFields::arrival, "ZZZZ",
         "Arrival airport ZZZZ not found: the arrival must be an airport of the simulator's scenery"},
        {"unknown departure", &FileFlightPlanFields::departure, "KZZZ",
         "Departure airport KZZZ not found: the departure must be an airport of the simulator's scenery"},
        {"path-like departure", &FileFlightPlanFields::departure, "../KSEA",
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"path-like arrival", &FileFlightPlanFields::arrival, "KPDX/..",
         "Invalid arrival airport: an ICAO code of 3 to 7 letters or digits (e.g. KPDX)"},
        {"ident with a blank", &FileFlightPlanFields::departure, "KS EA",
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"flight level 0", &FileFlightPlanFields::flightLevel, "0",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"flight level 700", &FileFlightPlanFields::flightLevel, "700",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"flight level 611", &FileFlightPlanFields::flightLevel, "611",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"negative flight level", &FileFlightPlanFields::flightLevel, "-350",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"flight level as text", &FileFlightPlanFields::flightLevel, "high",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"transition level 999 ft", &FileFlightPlanFields::transitionDep, "999",
         "Transition altitudes must be 1000 ft or more (departure and arrival, e.g. 18000)"},
        {"four-letter airline", &FileFlightPlanFields::airline, "ASAX",
         "Invalid airline code 'ASAX'. ICAO codes are exactly 3 letters (e.g. DLH, RYR, VLG)"},
        {"arrival in the route", &FileFlightPlanFields::route, "SUMMA KPDX",
         "The route must not name the departure or arrival airport: only the fixes and airways between"},
        {"departure fix in the route", &FileFlightPlanFields::route, "KSEA.SUMMA",
         "The route must not name the departure or arrival airport: only the fixes and airways between"},
        // Accepted: an airport ident inside a fix name, and an empty route.
        {"airport ident inside a fix name", &FileFlightPlanFields::route, "SUMMA KPDXW", ""},
        {"empty route", &FileFlightPlanFields::route, "", ""},
        {"flight level 610", &FileFlightPlanFields::flightLevel, "610", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        validForm();
        setField(fileFlightPlanFields.*c.field, c.text);
        const std::string before = flightDigest();
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(3);
        if (c.warning[0]) {
            EXPECT_EQ(fileFlightPlanInsertAborted, 1);
            EXPECT_EQ(warningShown(), c.warning);
            EXPECT_EQ(flightDigest(), before) << "nothing of the flight is written";
            EXPECT_STREQ(insertButton().caption, "Insert Flightplan") << "the button is back at once";
            EXPECT_EQ(insertButton().progress, 0.0f);
            EXPECT_EQ(fileFlightPlanWinIsOpen, 1) << "the form stays open for the correction";
            dismissWarning();
        } else {
            EXPECT_EQ(fileFlightPlanInsertAborted, 0);
            EXPECT_EQ(warningIsOpen, 0);
            EXPECT_EQ(isFPFiled, 1);
        }
    }
}

// A departure airport whose data holds no runway (a hostile or broken scenery pack) is
// refused at Insert: there is no runway for the clearance ("Runway ." with a SID before).
TEST_F(FileFlightPlanTest, ADepartureAirportWithoutRunwaysIsRefused) {
    validForm();
    pilotObj.departureAirport.airportFound = 1;  // its header row was read, and nothing else
    pilotObj.departureAirport.runways.clear();
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrames(3);
    EXPECT_EQ(fileFlightPlanInsertAborted, 1);
    EXPECT_EQ(warningShown(), "Departure airport KSEA has no runway: the departure must be an airport with a runway");
    EXPECT_EQ(isFPFiled, 0);
    EXPECT_TRUE(pilotObj.FlightPlan.empty());
}

// The same for the arrival airport, whether its model was read before or the scenery's
// apt.dat holds it with no runway row: no runway to clear the landing on.
TEST_F(FileFlightPlanTest, AnArrivalAirportWithoutRunwaysIsRefused) {
    const std::string aptDat = testsupport::writeFile(testsupport::makeTempDir("no-runway"), "apt.dat",
                                                      "I\n1100 Version\n\n1    30 0 0 KPDX Portland Intl\n"
                                                      "1302 icao_code KPDX\n\n99\n");
    const VK::AptDatIndex::Entry indexed = IcaoMap["KPDX"];
    for (bool readBefore : {true, false}) {
        SCOPED_TRACE(readBefore ? "read before" : "read from the index");
        validForm();
        if (readBefore) {
            pilotObj.arrICAO = "KPDX";
            pilotObj.arrivalAirport.airportFound = 1;
            pilotObj.arrivalAirport.runways.clear();
        } else {
            pilotObj.arrICAO.clear();
            pilotObj.arrivalAirport = Parser();
            IcaoMap["KPDX"] =
                VK::AptDatIndex::Entry{aptDat, static_cast<long>(std::string("I\n1100 Version\n\n").size())};
        }
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(3);
        EXPECT_EQ(fileFlightPlanInsertAborted, 1);
        EXPECT_EQ(warningShown(), "Arrival airport KPDX has no runway: the arrival must be an airport with a runway");
        EXPECT_EQ(isFPFiled, 0);
        EXPECT_TRUE(pilotObj.FlightPlan.empty());
        dismissWarning();
    }
    IcaoMap["KPDX"] = indexed;
}

// A dismissed window is gone, not merely hidden: the simulator never draws a hidden window,
// so nothing would ever come back to release it.
TEST_F(FileFlightPlanTest, DismissedWarningsLeaveNoHiddenWindowBehind) {
    auto pluginWindows = [] {
        int live = 0, hidden = 0;
        for (const xpsim::WindowInfo& w : xpsim::listWindows()) {
            if (w.owner != xpsim::inProcessPluginId()) continue;
            ++live;
            if (!w.visible) ++hidden;
        }
        return std::make_pair(live, hidden);
    };
    validForm();
    const auto before = pluginWindows();
    ASSERT_EQ(before.second, 3) << "only the two overlay panels, hidden until their commands show them, and the "
                                   "pilot checklist, hidden until AutoFly flies";
    for (const char* level : {"0", "700", "high"}) {
        SCOPED_TRACE(level);
        setField(fileFlightPlanFields.flightLevel, level);
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(3);
        ASSERT_EQ(warningShown(), "Flight level must be 1 to 610 (e.g. 350 for FL350)");
        EXPECT_EQ(pluginWindows().first, before.first + 1) << "the warning is one window more";
        dismissWarning();
        EXPECT_EQ(pluginWindows(), before) << "the Ok leaves the windows as they were before the warning";
    }
}

TEST_F(FileFlightPlanTest, ARefusedInsertCanBeCorrectedAndPressedAgain) {
    validForm();
    setField(fileFlightPlanFields.flightLevel, "0");
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrames(3);
    ASSERT_EQ(warningShown(), "Flight level must be 1 to 610 (e.g. 350 for FL350)");
    // The user leaves the warning open and presses Insert again after each change: the
    // window always names the refusal at hand, never an old one.
    struct Step {
        int FileFlightPlanFields::*mended;
        const char* mendedText;
        int FileFlightPlanFields::*broken;
        const char* brokenText;
        const char* warning;
    };
    const Step steps[] = {
        {&FileFlightPlanFields::flightLevel, "350", &FileFlightPlanFields::transitionDep, "500",
         "Transition altitudes must be 1000 ft or more (departure and arrival, e.g. 18000)"},
        {&FileFlightPlanFields::transitionDep, "18000", &FileFlightPlanFields::arrival, "ZZZZ",
         "Arrival airport ZZZZ not found: the arrival must be an airport of the simulator's scenery"},
        {&FileFlightPlanFields::arrival, "KPDX", &FileFlightPlanFields::flightLevel, "700",
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.warning);
        setField(fileFlightPlanFields.*step.mended, step.mendedText);
        setField(fileFlightPlanFields.*step.broken, step.brokenText);
        // A first click on the form behind the warning raises it; then Insert.
        ASSERT_TRUE(click("Flight Identification"));
        ASSERT_TRUE(click("Insert Flightplan"));
        ASSERT_EQ(fileFlightPlanInsertPending, 1);
        xpsim::runFrames(3);
        EXPECT_EQ(fileFlightPlanInsertAborted, 1);
        EXPECT_EQ(warningShown(), step.warning);
        xpsim::runFrame();
        EXPECT_NE(testsupport::drawnLabel(step.warning), nullptr) << "drawn in the warning window";
    }
    dismissWarning();

    setField(fileFlightPlanFields.transitionDep, "18000");
    setField(fileFlightPlanFields.flightLevel, "350.7");
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrames(3);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(pilotObj.plannedFL, 350);
    EXPECT_EQ(transLevelFLDep, 180);
}

// The navigation fixes the SID is placed from are read on a worker before the filing runs:
// the frame that hands the reading over reads nothing, the Insert button fills while the
// read runs, and once the fixes land the filing follows as ever, its SID placed. A read
// whose worker stops (the plugin disabled) is handed over again.
TEST_F(FileFlightPlanTest, TheNavigationFixesAreReadOffTheFrameWhileTheInsertButtonFills) {
    for (const bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "the plugin disabled while the fixes are read" : "the fixes read");
        if (disable) {  // a new flight at the gate
            System_ResetPlugin();
            xpsim::runFrame();
        }
        NavDataFixCache_Forget();
        validForm();
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrame();
        EXPECT_TRUE(NavDataFixCache_Loading());
        EXPECT_FALSE(navDataCacheLoaded) << "the files are not read inside the frame";
        EXPECT_EQ(isFPFiled, 0);
        EXPECT_STREQ(insertButton().caption, "Filing Flight Plan . . .");
        if (disable) {
            XPluginDisable();
            XPluginEnable();
            EXPECT_FALSE(NavDataFixCache_Loading()) << "the stopped worker's read is dropped";
            EXPECT_FALSE(navDataCacheLoaded);
            xpsim::runFrame();
            EXPECT_TRUE(NavDataFixCache_Loading()) << "handed over again";
        }
        ASSERT_TRUE(NavDataFixCache_WaitLoad(60000));
        EXPECT_FALSE(navDataCacheLoaded) << "the result lands when a frame drains the worker";
        xpsim::runFrame();
        EXPECT_TRUE(navDataCacheLoaded);
        // The filing's own two frames of fill, then the filing.
        EXPECT_EQ(isFPFiled, 0);
        xpsim::runFrame();
        EXPECT_EQ(isFPFiled, 0);
        EXPECT_GT(insertButton().progress, 0.0f);
        xpsim::runFrame();
        ASSERT_EQ(isFPFiled, 1) << warningShown();
        EXPECT_EQ(logCount("Flight Plan filed: (KSEA) SUMMA (KPDX)"), disable ? 2 : 1) << "one filing each";
        EXPECT_EQ(planNames(kLegSid), (std::vector<std::string>{"LACRE", "BLAKO"}));
        ASSERT_FALSE(pilotObj.FlightPlan.empty());
        EXPECT_NE(pilotObj.FlightPlan.front().lat, 0.0f) << "the SID's first fix placed from the fixes read";
    }
}

// The airports a filing reads, a new departure and the arrival, are read before it runs,
// in the frames the Insert button fills: one larger than a frame's share of its file (a
// scenery pack's oversized network) is read whole off the frame, the filing waiting for it
// and then filing with the model read there. A reset while the read is held drops the
// filing and the read; the next Insert reads again.
TEST_F(FileFlightPlanTest, AnAirportLargerThanTheFramesShareIsReadOffTheFrameAtInsert) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    AptDat_SetOffFrameReadHook([&](const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(gate);
        while (!open && !stop) opened.wait_for(lock, std::chrono::milliseconds(1));
    });
    auto letRead = [&](bool go) {
        std::lock_guard<std::mutex> lock(gate);
        open = go;
        opened.notify_all();
    };
    Parser boeing;
    ASSERT_EQ(boeing.readAptDat("KBFI", IcaoMap["KBFI"].path, IcaoMap["KBFI"].offset, pilotObj.magneticVariation), 1);
    firstFrameReadBytes = 4096;  // the sample's airports are far larger
    developerDEBUG = true;

    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "a reset while the read is held" : "the read lands");
        validForm();
        setField(fileFlightPlanFields.departure, "KBFI");
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(6);
        EXPECT_EQ(isFPFiled, 0) << "the filing waits for the read";
        EXPECT_EQ(fileFlightPlanInsertPending, 1);
        EXPECT_STREQ(actualAptICAO, "KSEA") << "nothing of the flight is written yet";
        EXPECT_STREQ(insertButton().caption, "Filing Flight Plan . . .");
        EXPECT_TRUE(logHas("airport KBFI is larger than 4096 bytes: read off the frame"));
        if (reset) {
            System_ResetPlugin();
            xpsim::runFrames(2);
            // The new flight's set-up reads KSEA off the frame too, once the held read is done.
            letRead(true);
            for (int i = 0; i < 10 && !alreadyChecked; ++i) {
                ASSERT_TRUE(AptDat_WaitOffFrameReads(60000));
                xpsim::runFrame();
            }
            ASSERT_TRUE(alreadyChecked);
            xpsim::runFrames(4);
            EXPECT_EQ(isFPFiled, 0);
            EXPECT_EQ(logCount("Flight Plan filed"), 0) << "the dropped filing is not run when its read lands";
            letRead(false);
            continue;
        }
        letRead(true);
        for (int i = 0; i < 10 && isFPFiled == 0; ++i) {
            ASSERT_TRUE(AptDat_WaitOffFrameReads(60000));
            xpsim::runFrame();
        }
        ASSERT_EQ(isFPFiled, 1) << warningShown();
        EXPECT_EQ(logCount("airport KBFI is larger than 4096 bytes: read off the frame"), 2) << "read again";
        EXPECT_TRUE(logHas("airport KPDX is larger than 4096 bytes: read off the frame"));
        EXPECT_STREQ(actualAptICAO, "KBFI");
        const Parser& read = pilotObj.departureAirport;
        EXPECT_EQ(read.runways.size(), boeing.runways.size());
        EXPECT_EQ(read.parkings.size(), boeing.parkings.size());
        EXPECT_EQ(read.puntiTaxi.size(), boeing.puntiTaxi.size());
        EXPECT_EQ(read.towerFrequency, boeing.towerFrequency);
    }
    letRead(true);
    AptDat_SetOffFrameReadHook(nullptr);
    firstFrameReadBytes = kFirstFrameReadBytes;
}

TEST_F(FileFlightPlanTest, AResetDropsAnInsertNotYetRun) {
    validForm();
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrame();
    System_ResetPlugin();
    xpsim::runFrames(5);
    EXPECT_EQ(isFPFiled, 0);
    EXPECT_EQ(logCount("Flight Plan filed"), 0);
    EXPECT_TRUE(pilotObj.arrICAO.empty()) << "the old form's plan is not filed into the new flight";
}

TEST_F(FileFlightPlanTest, CommitWays) {
    struct Case {
        const char* what;
        bool manual, onGround, planOnly;
        int filed;
        bool headlessAfter;
        const char* logged;  // null: the Departure Runway dialog opens instead
    };
    const Case cases[] = {
        {"hand-picked runway", true, true, false, 0, false, nullptr},
        {"automatic runway and SID", false, true, false, 1, false, "Runway KPDX"},
        {"plan only", true, true, true, 1, true, "Headless random flight plan committed"},
        {"in flight", true, false, false, 1, false, "In-flight FP filing: departure runway set"},
    };
    developerDEBUG = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        headlessRandomPlanOnly = false;
        validForm();
        manualRunwaySelection = c.manual;
        planOnlyInsert = c.planOnly;
        pilotObj.onGround = c.onGround ? 1 : 0;
        const int before = c.logged ? logCount(c.logged) : 0;
        FileFlightPlan_ExecuteInsert();
        EXPECT_EQ(fileFlightPlanInsertAborted, 0);
        EXPECT_EQ(isFPFiled, c.filed);
        EXPECT_EQ(pilotObj.isFPFiled, c.filed);
        EXPECT_EQ(headlessRandomPlanOnly, c.headlessAfter);
        EXPECT_EQ(fileFlightPlanWinIsOpen, 0) << "the form closes in every way";
        if (c.logged) {
            EXPECT_GT(logCount(c.logged), before);
        } else {
            EXPECT_TRUE(RunwayDialogs_AnyShown()) << "the runway is picked in the dialog";
        }
        EXPECT_EQ(manualChooseSID, c.manual && !c.planOnly ? 1 : 0);
        // Committed, the arrival has its spoken name though no clearance is asked (a pilot
        // who takes off unasked calls its approach and tower by it); the dialog names it
        // when applied.
        EXPECT_EQ(pilotObj.arrFullName, c.logged ? "PORTLAND INTL" : "");
        if (!c.onGround) {
            EXPECT_TRUE(pilotObj.starSelezionata);
            EXPECT_FALSE(pilotObj.arrivalAirport.runways.empty()) << "the arrival airport is read";
            EXPECT_NEAR(pilotObj.LatDestino, 45.59, 0.05) << "the destination is its first runway";
        }
        // Filed on the ground or in the air, the plan ends at the destination: its final entry
        // is what has the arrival built once the route's fixes are flown.
        EXPECT_EQ(planNames(kLegFinal), std::vector<std::string>{"Runway KPDX"});
        ASSERT_FALSE(pilotObj.FlightPlan.empty());
        EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway KPDX");
        planOnlyInsert = false;
    }
    headlessRandomPlanOnly = false;
}

TEST_F(FileFlightPlanTest, ANewDepartureIsReadAndCom1FollowsTheTunedFacility) {
    xpsim::runSeconds(1.0);
    ASSERT_NE(actualFrequencyName.find("DELIVERY"), std::string::npos) << actualFrequencyName;
    developerDEBUG = true;
    validForm();
    setField(fileFlightPlanFields.departure, "kbfi");
    FileFlightPlan_ExecuteInsert();
    ASSERT_EQ(fileFlightPlanInsertAborted, 0);
    EXPECT_EQ(logCount("Departure airport changed from KSEA to KBFI"), 1);
    EXPECT_STREQ(actualAptICAO, "KBFI");
    EXPECT_EQ(pilotObj.depICAO, "KBFI");
    EXPECT_STREQ(pilotObj.depFullName, "Boeing Field King Co Intl");
    EXPECT_FALSE(pilotObj.departureAirport.runways.empty());
    EXPECT_EQ(com1(), 132400) << "Boeing Field's delivery";
    EXPECT_EQ(actualFrequency, 132400);

    // The same airport in lower case changes nothing.
    const std::size_t runways = pilotObj.departureAirport.runways.size();
    testsupport::resetRadioAndWindows();
    validForm();
    setField(fileFlightPlanFields.departure, "kbfi");
    FileFlightPlan_ExecuteInsert();
    EXPECT_EQ(logCount("Departure airport changed"), 1) << "no second change";
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), runways);
}

TEST_F(FileFlightPlanTest, CallsignFromAirlineNumberAndMass) {
    struct Case {
        const char* airline;
        const char* number;
        float massKg;
        const char* callsign;
    };
    const Case cases[] = {
        {"DAL", "1234", 60000.0f, "Delta @1234@"},
        {"", "d-ievx", 1000.0f, "@D-IEVX@"},
        {"", "", 1000.0f, "@N738VL@"},  // the tail number
        {"DAL", "7", 137001.0f, "Delta @7@ Heavy"},
        {"DAL", "7", 137000.0f, "Delta @7@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callsign);
        validForm();
        setField(fileFlightPlanFields.airline, c.airline);
        setField(fileFlightPlanFields.flightNumber, c.number);
        pilotObj.aircraftMassKg = c.massKg;
        FileFlightPlan_ExecuteInsert();
        EXPECT_STREQ(pilotObj.nomeVolo, c.callsign);
    }
}

TEST_F(FileFlightPlanTest, FormShowsTheFlightAndItsButtonsAndCloseBoxWriteBack) {
    pilotObj.arrICAO = "KPDX";
    pilotObj.plannedFL = 240;
    pilotObj.pianoDiVolo = "SUMMA";
    pilotObj.vfrFlight = true;
    transLevelFLDep = 180;
    CreateFileFlightPlanModern();
    xpsim::runFrame();
    MUI_Window* w = &muiFileFlightPlanWin;
    const FileFlightPlanFields& f = fileFlightPlanFields;
    EXPECT_STREQ(MUI_GetTextFieldValue(w, f.arrival), "KPDX");
    EXPECT_STREQ(MUI_GetTextFieldValue(w, f.flightLevel), "240");
    EXPECT_STREQ(MUI_GetTextFieldValue(w, f.transitionDep), "18000");
    EXPECT_STREQ(MUI_GetTextFieldValue(w, f.route), "SUMMA");
    EXPECT_EQ(MUI_GetCheckboxState(w, f.vfr), 1);
    EXPECT_EQ(MUI_GetCheckboxState(w, f.ifr), 0);
    EXPECT_EQ(insertButton().isDefault, 1);

    ASSERT_TRUE(click("IFR"));
    EXPECT_EQ(MUI_GetCheckboxState(w, f.ifr), 1);
    EXPECT_EQ(MUI_GetCheckboxState(w, f.vfr), 0) << "IFR and VFR exclude each other";
    ASSERT_TRUE(manualRunwaySelection);
    ASSERT_TRUE(click("Manual runway selection"));
    EXPECT_FALSE(manualRunwaySelection);
    Settings_FinishWrites();
    EXPECT_NE(testsupport::readFile(settingsPath()).find("manualRunwaySelection=false"), std::string::npos)
        << "the choice is saved at once";

    // The close box: whole idents only, an empty route keeps the route.
    struct Close {
        const char* departure;
        const char* route;
        const char* depICAO;
        const char* kept;
    };
    const Close closes[] = {
        {"ksea", "", "KSEA", "SUMMA"},
        {"KB", "SUMMA ZUVEN", "KSEA", "SUMMA ZUVEN"},
        {"K.BFI", "", "KSEA", "SUMMA ZUVEN"},
        {" kbfi ", "", "KBFI", "SUMMA ZUVEN"},
    };
    for (const Close& c : closes) {
        SCOPED_TRACE(c.departure);
        setField(f.departure, c.departure);
        setField(f.route, c.route);
        dialogIsOpen = 0;
        w->onClose(w);
        EXPECT_EQ(fileFlightPlanWinIsOpen, 0);
        EXPECT_EQ(pilotObj.depICAO, c.depICAO);
        EXPECT_EQ(pilotObj.pianoDiVolo, c.kept);
        EXPECT_FALSE(pilotObj.vfrFlight);
        EXPECT_EQ(dialogIsOpen, 1) << "the radio box offers the form again";
        fileFlightPlanWinIsOpen = 1;
    }
}

// Every button's caption lies inside its button (the SimBrief caption was wider than its
// slot beside IFR and VFR), and every button is drawn enabled, none in the disabled grey.
TEST_F(FileFlightPlanTest, ButtonCaptionsFitAndEveryButtonIsEnabled) {
    CreateFileFlightPlanModern();
    xpsim::runSeconds(0.5);
    const MUI_Window& w = muiFileFlightPlanWin;
    int buttons = 0;
    for (int i = 0; i < w.elementCount; ++i) {
        const MUI_Element& e = w.elements[i];
        if (e.kind != MUI_BUTTON) continue;
        ++buttons;
        EXPECT_EQ(e.enabled, 1) << e.caption;
        const xpsim::DrawnText* caption = drawn(e.caption);
        ASSERT_NE(caption, nullptr) << e.caption;
        EXPECT_GE(caption->x, e.x0) << e.caption;
        EXPECT_LE(caption->x + caption->width, e.x1) << e.caption;
        EXPECT_NE(caption->rgb[0], 0.4f) << e.caption << " is drawn in the disabled grey";
    }
    EXPECT_EQ(buttons, 4);
}

TEST_F(FileFlightPlanTest, HeadlessFormIsBuiltButNotShown) {
    pilotObj.arrICAO = "KPDX";
    fileFlightPlanHeadless = true;
    developerDEBUG = true;
    CreateFileFlightPlanModern();
    fileFlightPlanHeadless = false;
    xpsim::runFrame();
    EXPECT_EQ(fileFlightPlanWinIsOpen, 0);
    EXPECT_EQ(muiFileFlightPlanWin.windowId, nullptr);
    EXPECT_STREQ(MUI_GetTextFieldValue(&muiFileFlightPlanWin, fileFlightPlanFields.arrival), "KPDX");
    EXPECT_EQ(logCount("File Flight Plan form created headless for AutoFly"), 1);
}

// The Departure Runway dialog reached as a user reaches it, through the form: what is ticked
// there is what the plan, the FMS, the preview and the clearance carry, though the main tick
// runs many frames while the dialog waits. "Automatic SID" files the route's own SID.
TEST_F(FileFlightPlanTest, TheSidTickedInTheDepartureRunwayDialogIsWhatIsFiledAndCleared) {
    fileWithTheDialogsSidChoice("SUMMA2");
}

TEST_F(FileFlightPlanTest, AutomaticSidInTheDepartureRunwayDialogFilesTheRoutesSid) {
    fileWithTheDialogsSidChoice("Automatic SID");
}

TEST_F(FileFlightPlanTest, DontUseSidStopsBothTheSidAndTheStarSearch) {
    openAndFillTheForm();
    insertAndPickRunway16L();
    ASSERT_EQ(lookForSTAR, 1) << "the filing looks for procedures";
    ASSERT_TRUE(click("Don't use SID"));
    xpsim::runFrame();
    ASSERT_TRUE(click("Confirm"));
    xpsim::runFrame();
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(lookForSID, 0);
    EXPECT_EQ(lookForSTAR, 0);
    EXPECT_TRUE(pilotObj.starSelezionata);
    EXPECT_EQ(manualChooseSTAR, 0);
    EXPECT_TRUE(planNames(kLegSid).empty());
}

// A route copied from a text with line breaks: each break arrives as a blank, so every
// word stays a fix of its own.
TEST_F(FileFlightPlanTest, AMultiLineRoutePastedIntoTheRouteBoxFilesEveryFix) {
    bool (*const savedReader)(std::string&) = muiClipboardReader;
    muiClipboardReader = testClipboard;
    openAndFillTheForm();
    const FileFlightPlanFields& f = fileFlightPlanFields;
    typeInto(f.route, "");
    clipboardText = "SUMMA HELNS\nBTG\r\n";
    const MUI_Element& route = muiFileFlightPlanWin.elements[f.route];
    ASSERT_TRUE(xpsim::click(static_cast<int>((route.x0 + route.x1) / 2), static_cast<int>((route.y0 + route.y1) / 2)));
    ASSERT_TRUE(xpsim::key('v', XPLM_VK_V, xplm_ControlFlag));
    ASSERT_TRUE(click("Manual runway selection"));
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrames(3);
    muiClipboardReader = savedReader;
    ASSERT_EQ(isFPFiled, 1) << warningShown();
    EXPECT_EQ(pilotObj.pianoDiVolo.find("HELNSBTG"), std::string::npos) << pilotObj.pianoDiVolo;
    EXPECT_EQ(planNames(kLegEnroute), (std::vector<std::string>{"SUMMA", "HELNS", "BTG"}));
    Settings_FinishWrites();
    EXPECT_EQ(testsupport::readFile(settingsPath()).find("HELNSBTG"), std::string::npos);
}

// A reset from the menu, or the new flight the airport-loaded message starts, closes the
// hidden form and the other windows, each of which writes the settings: the saved flight
// plan (route and every other field) stays in settings.ini and comes back into the flight.
TEST_F(FileFlightPlanTest, AResetAndANewFlightKeepTheSavedFlightPlan) {
    auto flightPlanSection = [this] {
        Settings_FinishWrites();
        const std::string text = testsupport::readFile(settingsPath());
        const std::size_t from = text.find("[Flight Plan]");
        if (from == std::string::npos) return std::string();
        return text.substr(from, text.find("\n[", from) - from);
    };
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "Reset plugin" : "airport loaded");
        validForm();
        setField(fileFlightPlanFields.route, "SUMMA HELNS");
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(3);
        ASSERT_EQ(isFPFiled, 1) << warningShown();
        const std::string saved = flightPlanSection();
        for (const char* line :
             {"route=SUMMA HELNS", "arr=KPDX", "dep=KSEA", "FL=350", "ICAOFlightName=DAL", "ICAOFlightNumber=1234"})
            ASSERT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;

        if (fromMenu) {
            std::string error;
            ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
        } else {
            XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_AIRPORT_LOADED, nullptr);
        }
        xpsim::runFrames(2);
        EXPECT_EQ(isFPFiled, 0) << "a new flight";
        EXPECT_EQ(flightPlanSection(), saved);
        EXPECT_EQ(pilotObj.pianoDiVolo, "SUMMA HELNS") << "read back into the new flight";
        EXPECT_EQ(pilotObj.arrICAO, "KPDX");
        EXPECT_EQ(pilotObj.plannedFL, 350);
    }
}

// A flight filed after another one of the session, to another destination: the arrival
// airport's model, runway, runway choice and name of the earlier flight do not stand for the
// new destination's (they would give its runway and approach frequency to the new airport,
// and its name to the new airport's controllers); filed to the same destination again, the
// model stays.
TEST_F(FileFlightPlanTest, ANewDestinationDropsTheEarlierFlightsArrivalAirport) {
    struct Case {
        const char* earlier;  // the arrival the earlier flight read
        const char* filed;
        bool kept;
    };
    const Case cases[] = {{"KFAT", "KPDX", false}, {"KPDX", "KPDX", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.earlier) + " then " + c.filed);
        pilot& f = pilotObj;
        f.arrICAO = c.earlier;
        const auto entry = IcaoMap.find(c.earlier);
        ASSERT_NE(entry, IcaoMap.end());
        f.arrivalAirport.readAptDat(c.earlier, entry->second.path, entry->second.offset, 0.0f);
        ASSERT_FALSE(f.arrivalAirport.runways.empty());
        const Parser::runway first = f.arrivalAirport.runways.front();
        CopyText(f.RunwayArrival.name, sizeof f.RunwayArrival.name, first.name);
        f.RunwayArrival.id = 1;
        f.preferedArrRwyID = 2;
        const std::string earlierName = std::string(c.earlier) + "'s name";
        f.arrFullName = earlierName;
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
        xpsim::runFrames(2);

        validForm();
        setField(fileFlightPlanFields.arrival, c.filed);
        ASSERT_TRUE(click("Insert Flightplan"));
        xpsim::runFrames(3);
        ASSERT_EQ(isFPFiled, 1) << warningShown();
        EXPECT_EQ(f.arrICAO, c.filed);
        EXPECT_EQ(!f.arrivalAirport.runways.empty(), c.kept);
        if (!c.kept) {
            EXPECT_STRNE(f.RunwayArrival.name, first.name);
            EXPECT_EQ(f.RunwayArrival.id, 0);
            EXPECT_NE(f.preferedArrRwyID, 2);
        }
        EXPECT_EQ(f.arrFullName, c.kept ? earlierName : "PORTLAND INTL");
        testsupport::resetFilingGlobals();
    }
}

// Filed at the gate, still on Delivery, and off the ground without any clearance: Delivery
// tells the pilot he was not cleared for departure, rather than taking the flight for a
// plan filed in the air and handing it to the Center.
TEST_F(FileFlightPlanTest, ATakeOffWithoutClearanceAfterFilingOnTheGroundGetsTheNotClearedCall) {
    xpsim::runSeconds(1.0);
    ASSERT_NE(actualFrequencyName.find("DELIVERY"), std::string::npos) << actualFrequencyName;
    validForm();
    ASSERT_TRUE(click("Insert Flightplan"));
    xpsim::runFrames(3);
    ASSERT_EQ(isFPFiled, 1) << warningShown();
    ASSERT_EQ(pilotObj.isIFRCleared, 0);
    xpsim::runSeconds(1.0);

    xpsim::placeAircraft(47.4300, -122.3080, 160, 600, false);  // climbing out over runway 16
    for (double t = 0.0; t < 30.0 && !pilotObj.unauthorizedTakeoffDetected; t += 0.5) xpsim::runSeconds(0.5);
    ASSERT_TRUE(pilotObj.unauthorizedTakeoffDetected);
    const messaggio& call = pipeline.isWaitingForConfirm() ? pipeline.currentMessage() : pipeline.peekNext();
    EXPECT_EQ(call.id, 890);
    EXPECT_NE(std::string(call.text).find("you were not cleared for departure"), std::string::npos) << call.text;
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Departure) << "not handed to the Center before the call";
}

// The aircraft's mass comes from the simulator: a 150 t aircraft's callsign ends "Heavy"
// without anything but the simulator's weight dataref saying so.
TEST_F(FileFlightPlanTest, SimulatorMassOfA150TonneAircraftMakesTheCallsignHeavy) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/weight/m_total", {150000.0}, &error)) << error;
    xpsim::runSeconds(11.0);  // the navigation check reads the mass at most every 10 s
    validForm();
    setField(fileFlightPlanFields.airline, "DAL");
    setField(fileFlightPlanFields.flightNumber, "1234");
    FileFlightPlan_ExecuteInsert();
    EXPECT_STREQ(pilotObj.nomeVolo, "Delta @1234@ Heavy");
}

}  // namespace file_FileFlightPlanTest
