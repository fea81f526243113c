// The ATC Dialog and the Jump to Waypoint window under the simulated host, with the plugin
// started on the sample scenery and the aircraft in the air south of Seattle-Tacoma: the
// requests enabled only in flight (and the window following take-off within 2 s), "Change
// FL" with good and bad levels, the emergency diverting to a typed airport (and refusing
// a heliport or an unknown airport before anything changes), the jump to another plan
// entry with the FMS following, and ATC's direct-to offer en route with its say-again and
// readback. Buttons are clicked by their drawn labels.
#include "DrawnLabels.h"
#include "HeldAirportReads.h"
#include "StartedPlugin.h"

#include "airport/AptDatIndex.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/EnrouteRequests.h"
#include "base/FixedText.h"
#include "enroute/AltitudeController.h"
#include "enroute/WaypointSequencing.h"
#include "windows/AtcDialog.h"
#include "xpsim/Scenario.h"

#include "XPLMNavigation.h"

#include <cstring>
#include <string>

namespace file_AtcDialogTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kCenter = 125100;
constexpr double kAirLat = 47.30, kAirLon = -122.30;  // 8.5 nm south of Seattle-Tacoma
constexpr double kAirM = 3048.0;                      // 10,000 ft

class AtcDialogTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        RadioMonitor_Clear();  // the played messages of this test only
        expedite = 0;
        requestedFLChange = false;
        directToPendingIndex = -1;
    }
    void TearDown() override {
        WaypointSequencing_DefaultCalls();
        directToPendingIndex = -1;
        requestedFLChange = false;
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
    }

    // The plugin started at Seattle-Tacoma, then the aircraft in the air en route to
    // Portland on the Center's frequency, with a filed plan of `fixes` entries.
    void airborneEnroute(int fixes = 4) {
        startPlugin("[General]\npluginAutostart=true\n", true);
        xpsim::placeAircraft(47.4490, -122.3093, 160, 132, true);
        xpsim::runSeconds(1.0);
        ASSERT_FALSE(pilotObj.departureAirport.runways.empty());
        xpsim::placeAircraft(kAirLat, kAirLon, 180, kAirM, false);
        tune(kCenter);
        xpsim::runSeconds(0.5);
        pilot& f = pilotObj;
        f.SetPilotName("N1");
        CopyText(f.nomeFreqCenter, sizeof f.nomeFreqCenter, "Seattle Center");
        f.frequenzaCenter = kCenter;
        f.flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        f.plannedFL = f.clearedFL = 100;
        f.arrICAO = "KPDX";
        f.arrFullName = "PORTLAND INTL";
        const auto kpdx = IcaoMap.find("KPDX");
        ASSERT_NE(kpdx, IcaoMap.end());
        f.arrivalAirport.readAptDat("KPDX", kpdx->second.path, kpdx->second.offset, 0.0f);
        f.FlightPlan.clear();
        for (int i = 0; i < fixes; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "FIX%02d", i);
            f.AddToFlightPlan(static_cast<float>(kAirLat - 0.5 * (i + 1)), static_cast<float>(kAirLon), name, 2, 512,
                              100, 0, 0, 0, 0);
        }
        f.FlightPlanBackup = f.FlightPlan;
        f.actualFlightPlanIndex = 0;
        isFPFiled = f.isFPFiled = 1;
        f.isIFRCleared = 1;
        ASSERT_EQ(f.onGround, 0);
    }
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error))
            << error;
        xpsim::runFrame();
    }
    static void openDialog() {
        Windows_CreaAtcDialog(0, 0, 0, 0);
        xpsim::runFrames(2);
        ASSERT_EQ(AtcDialogIsOpen, 1);
    }
    // The index of the ATC Dialog's element with the caption; -1 when absent.
    static int element(const char* caption) {
        for (int i = 0; i < muiAtcDialogWin.elementCount; ++i)
            if (std::strcmp(muiAtcDialogWin.elements[i].caption, caption) == 0) return i;
        return -1;
    }
    static int emergencyField() {
        const int button = element("Declare emergency");
        return button < 0 ? -1 : button + 1;
    }
    static void closeWarning() {
        MUI_RequestClose(&muiWarningWin);
        warningIsOpen = 0;
    }
    static void click(const std::string& label) {
        xpsim::runFrame();
        ASSERT_TRUE(testsupport::clickLabel(label)) << "no drawn label \"" << label << "\"";
        xpsim::runFrame();
    }
};

}  // namespace

TEST(AtcDialogRules, RequestsAreEnabledOnlyInFlightWithoutAnEmergency) {
    struct Case {
        FlightPhase phase;
        int onGround;
        bool emergency;
        bool enabled;
    };
    const Case cases[] = {
        {FlightPhase::Departure, 0, false, false}, {FlightPhase::Airborne, 0, false, true},
        {FlightPhase::Enroute, 0, false, true},    {FlightPhase::Approach, 0, false, true},
        {FlightPhase::Arrival, 0, false, true},    {FlightPhase::Enroute, 1, false, false},
        {FlightPhase::Enroute, 0, true, false},
    };
    for (const Case& c : cases) {
        pilot* f = new pilot();
        f->flightPhase = c.phase;
        f->onGround = c.onGround;
        f->emergencyDeclared = c.emergency;
        EXPECT_EQ(AtcDialog_RequestsEnabled(*f), c.enabled)
            << "phase " << static_cast<int>(c.phase) << " ground " << c.onGround << " emergency " << c.emergency;
        delete f;
    }
}

TEST(AtcDialogRules, EmergencyFieldTextBecomesAnUpperCaseIdentOfAtMost15Characters) {
    const std::pair<const char*, const char*> cases[] = {
        {"kpdx", "KPDX"},
        {"kpdx-", "KPDX"},
        {" K-B.F I ", "KBFI"},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO"},
        {"---", ""},
        {"ks\xc3\xa9"
         "a",
         "KSA"},  // a letter outside ASCII is dropped
        {"wa54", "WA54"},
    };
    for (const auto& c : cases) EXPECT_EQ(AtcDialog_EmergencyIdent(c.first), c.second) << c.first;
}

// On the ground every request is disabled; after take-off the window rebuilds itself with
// them enabled, at the latest 2 s later.
TEST_F(AtcDialogTest, RequestsFollowTheTakeOffWithinTwoSeconds) {
    startPlugin("[General]\npluginAutostart=true\n", true);
    xpsim::placeAircraft(47.4490, -122.3093, 160, 132, true);
    xpsim::runSeconds(1.0);
    pilotObj.plannedFL = 210;
    pilotObj.FlightPlan.clear();
    pilotObj.AddToFlightPlan(47.0f, -122.3f, "SUMMA", 2, 512, 210, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.5f, -122.3f, "BTG", 2, 512, 210, 0, 0, 0, 0);
    openDialog();
    for (const char* b : {"Change FL", "Declare emergency", "Jump to waypoint", "Cancel IFR"}) {
        ASSERT_GE(element(b), 0) << b;
        EXPECT_EQ(muiAtcDialogWin.elements[element(b)].enabled, 0) << b;
    }
    EXPECT_EQ(muiAtcDialogWin.elements[element("Nav Display")].enabled, 1);
    EXPECT_EQ(muiAtcDialogWin.elements[element("Change Arrival Runway")].enabled, 0);

    xpsim::placeAircraft(kAirLat, kAirLon, 180, kAirM, false);
    pilotObj.flightPhase = FlightPhase::Airborne;
    xpsim::runSeconds(2.2);
    ASSERT_EQ(AtcDialogIsOpen, 1);
    for (const char* b : {"Change FL", "Declare emergency", "Jump to waypoint", "Cancel IFR"})
        EXPECT_EQ(muiAtcDialogWin.elements[element(b)].enabled, 1) << b;
    EXPECT_EQ(muiAtcDialogWin.elements[element("Request FL (eg: 320)")].enabled, 1);
    EXPECT_EQ(std::string(MUI_GetTextFieldValue(&muiAtcDialogWin, element("Request FL (eg: 320)"))), "210");
    // The default is the first enabled request, not a utility.
    EXPECT_EQ(MUI_FindDefaultButton(&muiAtcDialogWin, 0, 1000), element("Change FL"));
}

// A VFR flight has no level to ask for and cancels VFR; a one-entry plan offers no jump.
TEST_F(AtcDialogTest, VfrFlightWithOneEntryShowsNoLevelNoJumpAndCancelsVfr) {
    airborneEnroute(1);
    pilotObj.vfrFlight = true;
    openDialog();
    EXPECT_EQ(element("Altitude"), -1);
    EXPECT_EQ(element("Change FL"), -1);
    EXPECT_EQ(element("Jump to waypoint"), -1);
    EXPECT_GE(element("Cancel VFR"), 0);
    EXPECT_EQ(element("Cancel IFR"), -1);
}

// "Change FL" takes the levels 1 to 510 as typed (leading blanks, a sign, trailing text
// after the number); anything else opens the warning and changes nothing.
TEST_F(AtcDialogTest, ChangeFlightLevelAcceptsOneTo510AndWarnsOtherwise) {
    airborneEnroute();
    struct Case {
        const char* typed;
        int level;  // 0: refused
    };
    const Case cases[] = {
        {"350", 350},
        {" 350", 350},
        {"+120", 120},
        {"350abc", 350},
        {"1", 1},
        {"510", 510},
        {"0", 0},
        {"-5", 0},
        {"511", 0},
        {"600", 0},
        {"", 0},
        {"abc", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        closeWarning();
        pipeline.clear();
        pilotObj.isRadioBusy = 0;
        pilotObj.plannedFL = 100;
        requestedFLChange = false;
        expedite = 3;
        openDialog();
        const int field = element("Request FL (eg: 320)");
        ASSERT_GE(field, 0);
        MUI_SetTextFieldValue(&muiAtcDialogWin, field, c.typed);
        click("Change FL");
        if (c.level != 0) {
            EXPECT_EQ(pilotObj.plannedFL, c.level);
            EXPECT_TRUE(requestedFLChange);
            EXPECT_EQ(expedite, 0);
            EXPECT_EQ(AtcDialogIsOpen, 0);
            EXPECT_EQ(warningIsOpen, 0);
            ASSERT_FALSE(pipeline.isEmpty());
            EXPECT_STREQ(pipeline.peekNext().src, "CenterInitialCallFlightLevelChange");
        } else {
            EXPECT_EQ(pilotObj.plannedFL, 100);
            EXPECT_FALSE(requestedFLChange);
            EXPECT_EQ(AtcDialogIsOpen, 1);
            EXPECT_EQ(warningIsOpen, 1);
            EXPECT_NE(testsupport::drawnLabel("flight level incorrect"), nullptr);
            EXPECT_TRUE(pipeline.isEmpty());
        }
    }
}

// The emergency to a typed airport: the arrival becomes it (name, elevation, runways read
// into the arrival model, the departure model kept), the plan rebuilt from the present
// position to its runway, and the pilot's emergency call goes out: squawking 7700 for a
// distress call, keeping the assigned code for a PAN-PAN.
TEST_F(AtcDialogTest, EmergencyDivertsToTheTypedAirportAndCallsIt) {
    airborneEnroute();
    const size_t indexed = IcaoMap.size();
    const std::string departure = pilotObj.departureAirport.runways.front().name;
    openDialog();
    ASSERT_GE(emergencyField(), 0);
    EXPECT_EQ(muiAtcDialogWin.elements[emergencyField()].kind, MUI_TEXTFIELD);
    EXPECT_EQ(std::string(MUI_GetTextFieldValue(&muiAtcDialogWin, emergencyField())), "KSEA")
        << "the suggestion is the nearest airport";
    MUI_SetTextFieldValue(&muiAtcDialogWin, emergencyField(), "kbfi-");
    pilotObj.squawk = 4521;
    click("Declare emergency");
    const pilot& f = pilotObj;
    EXPECT_TRUE(f.emergencyDeclared);
    EXPECT_EQ(f.arrICAO, "KBFI");
    EXPECT_EQ(f.arrFullName, "Boeing Field King Co Intl");
    EXPECT_NEAR(f.arrAirportHeightFt, 20.0f, 1.0f);
    ASSERT_FALSE(f.arrivalAirport.runways.empty());
    EXPECT_NEAR(f.arrivalAirport.runways.front().lat, 47.5, 0.1) << "Boeing Field's runways";
    EXPECT_EQ(std::string(f.departureAirport.runways.front().name), departure) << "the departure model stays";
    EXPECT_EQ(IcaoMap.size(), indexed);
    ASSERT_FALSE(f.FlightPlan.empty());
    EXPECT_EQ(f.FlightPlan.back().order, 6);
    EXPECT_EQ(f.FlightPlan.back().name, std::string("Runway ") + f.RunwayArrival.name);
    EXPECT_EQ(AtcDialogIsOpen, 0);
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio& call = pipeline.peekNext();
    EXPECT_EQ(call.id, 3001);
    EXPECT_NE(std::strstr(call.text, "Boeing Field King Co Intl"), nullptr) << call.text;
    EXPECT_NE(std::strstr(call.text, "Seattle Center, N1, "), nullptr) << call.text;
    EXPECT_EQ(f.squawk, std::strncmp(call.text, "PAN-PAN", 7) == 0 ? 4521 : 7700) << call.text;

    // Reopened: the emergency is declared, every request disabled.
    openDialog();
    EXPECT_GE(element("Emergency declared"), 0);
    EXPECT_EQ(element("Declare emergency"), -1);
    EXPECT_EQ(muiAtcDialogWin.elements[element("Change FL")].enabled, 0);
}

// An emergency airport larger than a frame's share of its file is read off the frame: the
// pilot's call goes out at once, with the words a direct read gives; the plan is rebuilt to
// the airport's runway on the frame the read lands, from one read.
TEST_F(AtcDialogTest, AnOversizedEmergencyAirportIsReadOffTheFrame) {
    airborneEnroute();
    Parser boeing;
    ASSERT_EQ(boeing.readAptDat("KBFI", IcaoMap["KBFI"].path, IcaoMap["KBFI"].offset, 0.0f), 1);
    testsupport::HeldAirportReads reads;
    openDialog();
    MUI_SetTextFieldValue(&muiAtcDialogWin, emergencyField(), "KBFI");
    click("Declare emergency");
    const pilot& f = pilotObj;
    EXPECT_TRUE(f.emergencyDeclared);
    EXPECT_EQ(f.arrICAO, "KBFI");
    EXPECT_TRUE(f.arrivalAirport.runways.empty()) << "not read in the click";
    EXPECT_NE(f.FlightPlan.back().order, 6) << "the rebuild waits for the read";
    EXPECT_EQ(AtcDialogIsOpen, 0);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::strstr(pipeline.peekNext().text, "Seattle Center, N1, "), nullptr) << pipeline.peekNext().text;
    EXPECT_NE(std::strstr(pipeline.peekNext().text, "Boeing Field King Co Intl"), nullptr) << pipeline.peekNext().text;

    testsupport::HeldAirportReads::land(reads);
    EXPECT_EQ(f.arrivalAirport.runways.size(), boeing.runways.size());
    EXPECT_EQ(f.arrivalAirport.puntiTaxi.size(), boeing.puntiTaxi.size());
    ASSERT_FALSE(f.FlightPlan.empty());
    EXPECT_EQ(f.FlightPlan.back().order, 6);
    EXPECT_EQ(f.FlightPlan.back().name, std::string("Runway ") + f.RunwayArrival.name);
    EXPECT_EQ(logCount("airport KBFI is larger than 4096 bytes: read off the frame"), 1);
}

// From the Approach phase on the emergency keeps the planned arrival, whatever is typed.
TEST_F(AtcDialogTest, EmergencyInTheApproachPhaseKeepsThePlannedArrival) {
    airborneEnroute();
    pilotObj.flightPhase = FlightPhase::Approach;
    openDialog();
    EXPECT_EQ(std::string(MUI_GetTextFieldValue(&muiAtcDialogWin, emergencyField())), "KPDX");
    MUI_SetTextFieldValue(&muiAtcDialogWin, emergencyField(), "KBFI");
    click("Declare emergency");
    EXPECT_TRUE(pilotObj.emergencyDeclared);
    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
    EXPECT_EQ(pilotObj.FlightPlan.back().order, 6);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::strstr(pipeline.peekNext().text, "Approach, N1, "), nullptr) << pipeline.peekNext().text;
}

// A heliport, an unknown airport or a text without letters is refused with the warning
// before anything changes: the flight, the queue, the index and the dialog stay as they were.
TEST_F(AtcDialogTest, EmergencyAirportRefusedLeavesTheFlightAsItWas) {
    airborneEnroute();
    const std::pair<const char*, const char*> cases[] = {
        {"wa54", "Emergency ICAO is an heliport"},
        {"ZZZZ", "airport not found"},
        {"KSE", "airport not found"},  // part of an ident is not the airport
        {"---", "airport not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        closeWarning();
        pipeline.clear();
        messaggio waiting = kEmptyMessage;
        std::snprintf(waiting.text, sizeof waiting.text, "N1, maintain flight level one zero zero");
        waiting.frequencyFilter = FrequencyFilterType::CENTER;
        waiting.deferUntil = 1e9f;  // still queued after the click
        pipeline.enqueue(waiting);
        const size_t indexed = IcaoMap.size();
        const size_t planSize = pilotObj.FlightPlan.size();
        openDialog();
        MUI_SetTextFieldValue(&muiAtcDialogWin, emergencyField(), c.first);
        click("Declare emergency");
        EXPECT_EQ(warningIsOpen, 1);
        EXPECT_NE(testsupport::drawnLabel(c.second), nullptr);
        EXPECT_FALSE(pilotObj.emergencyDeclared);
        EXPECT_NE(pilotObj.squawk, 7700);
        EXPECT_EQ(pilotObj.arrICAO, "KPDX");
        EXPECT_EQ(pilotObj.FlightPlan.size(), planSize);
        EXPECT_EQ(pipeline.size(), 1);
        EXPECT_EQ(IcaoMap.size(), indexed);
        EXPECT_EQ(AtcDialogIsOpen, 1);
        xpsim::runSeconds(2.2);
        EXPECT_GE(element("Declare emergency"), 0) << "the button stays";
    }
}

// The jump window lists the first 20 entries with the current one marked; a click makes
// the entry current and the FMS's destination follows (entry 0 is the departure airport).
TEST_F(AtcDialogTest, JumpToWaypointListsTwentyEntriesAndMovesTheFms) {
    airborneEnroute(25);
    enableFmcProgramming = true;
    pilotObj.depICAO = "KSEA";
    ProgramFMS(&pilotObj);
    SetFlightPlanIndex(&pilotObj, 3, "test");
    openDialog();
    click("Jump to waypoint");
    EXPECT_EQ(AtcDialogIsOpen, 0);
    ASSERT_EQ(muiJumpToWaypointWin.isOpen, 1);
    xpsim::runFrame();
    int buttons = 0;
    for (int i = 0; i < muiJumpToWaypointWin.elementCount; ++i)
        if (muiJumpToWaypointWin.elements[i].kind == MUI_BUTTON) ++buttons;
    EXPECT_EQ(buttons, 20);
    EXPECT_NE(testsupport::drawnLabel("FIX03 *"), nullptr);
    EXPECT_NE(testsupport::drawnLabel("FIX19"), nullptr);
    EXPECT_EQ(testsupport::drawnLabel("FIX20"), nullptr);
    click("FIX07");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 7);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 8);
    float lat = 0.0f, lon = 0.0f;
    XPLMGetFMSEntryInfo(XPLMGetDestinationFMSEntry(), nullptr, nullptr, nullptr, nullptr, &lat, &lon);
    EXPECT_FLOAT_EQ(lat, pilotObj.FlightPlan[7].lat) << "the FMS flies to FIX07";
    EXPECT_EQ(muiJumpToWaypointWin.isOpen, 0);
}

// ATC's direct-to offer as the aircraft passes a fix en route (the 15 % draw made to
// succeed): the instruction on the Center, the pilot's say-again answered by the
// instruction again with its readback, the readback naming the fix, and the shortcut taken
// with the FMS following.
TEST_F(AtcDialogTest, DirectToOfferEnRouteIsRepeatedOnSayAgainAndTakenOnReadback) {
    airborneEnroute(5);
    enableFmcProgramming = true;
    pilotObj.depICAO = "KSEA";
    ProgramFMS(&pilotObj);
    WaypointSequencing_Calls().random = [](int) { return 0; };                        // offered, one place on
    WaypointSequencing_Calls().headingShouldAnnounce = [](pilot*) { return false; };  // no vectors meanwhile
    pilotObj.switchToNextPoint = 1;                                                   // FIX00 passed: FIX01 active
    xpsim::runSeconds(1.0);
    ASSERT_EQ(pilotObj.actualFlightPlanIndex, 1);
    EXPECT_EQ(directToPendingIndex, 2);
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(
        xpsim::parseScenarioText("expect text \"^N1, .*direct FIX02\" within 20\n"
                                 "click-text \"^Say again$\" within 20\n"
                                 "seconds 2\n"
                                 "click-text \"^Readback$\" within 30\n"
                                 "seconds 10\n",
                                 "directto.scn", &scenario, &error))
        << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    int instructions = 0;
    bool readback = false;
    for (const std::string& line : RadioMonitor_GetSnapshot()) {
        if (line.find("PLAY ATC   msg=0 ") != std::string::npos && line.find("direct #FIX02#") != std::string::npos)
            ++instructions;
        if (line.find("PILOT msg=0 ") != std::string::npos &&
            line.find("Cleared direct #FIX02#, resume own navigation, N1.") != std::string::npos)
            readback = true;
    }
    std::string monitor;
    for (const std::string& line : RadioMonitor_GetSnapshot()) monitor += line + "\n";
    EXPECT_EQ(instructions, 2) << "the instruction and its repeat\n" << monitor;
    EXPECT_TRUE(readback) << "the pilot's readback names the fix";
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 2);
    EXPECT_EQ(directToPendingIndex, -1);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 3);
}

}  // namespace file_AtcDialogTest
