// The flight reset (on the airport-loaded message and the menu's "Reset plugin") and the
// plugin's stop and reload, under the simulated host.
#include "DrawnLabels.h"
#include "StartedPlugin.h"

#include "atc/ATCFlowState.h"
#include "atc/ArrivalGround.h"
#include "atc/GroundApprovals.h"
#include "autofly/ChecklistDialog.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "plugin/Reset.h"
#include "taxi/TaxiRoute.h"
#include "ui/MuiWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace file_ShutdownResetTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kKseaLat = 47.44221033, kKseaLon = -122.30213657;  // gate A1
constexpr double kKrntLat = 47.4930, kKrntLon = -122.2160;          // Renton, beside 16/34
constexpr double kKseaOtherGateLat = 47.4480, kKseaOtherGateLon = -122.3010;
constexpr double kKseaDelivery = 128000, kKseaGround = 121700;

const char* const kCommands[] = {
    "Vorlane/flight_informations_toggle",
    "Vorlane/debug_informations_toggle",
    "Vorlane/frequency_selector_toggle",
    "Vorlane/atc_dialog_toggle",
    "Vorlane/show_radio_log",
    "Vorlane/heading_indicator",
    "Vorlane/taxi_guide_toggle",
    "Vorlane/voice_toggle",
    "Vorlane/handoff",
    "Vorlane/handoff_switch",
    "Vorlane/nav_display",
};

class ShutdownResetTest : public StartedPluginTest {
protected:
    // The plugin started at KSEA with the flight set up there.
    void startParkedAtSeattle() {
        startPlugin("[General]\npluginAutostart=true\nuserDebug=true\n", true);
        xpsim::placeAircraft(kKseaLat, kKseaLon, 45.4, 0, true);
        xpsim::runFrames(2);
        ASSERT_STREQ(actualAptICAO, "KSEA");
    }

    // Flight state a reset must clear: clearances, a queued message, the radio log, an
    // awaited readback and a runway dialog the user may not close.
    void dirtyTheFlight() {
        pilotObj.clearedToTakeOff = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.flightPhase = FlightPhase::Enroute;
        pilotObj.frequenzaCenter = 128400;
        pilotObj.sids.resize(2);
        pilotObj.FlightPlanBackup.resize(3);
        isFPFiled = pilotObj.isFPFiled = 1;
        messaggio m = kEmptyMessage;
        std::strcpy(m.text, "Seattle Center, good day");
        pipeline.enqueue(m);
        AddToDialogArray("cleared to land", "Tower");
        readbackWinIsOpen = 1;
        readbackOpenedAt = xpsim::simTime();
        MUI_InitWindow(&muiDepRunwayWin, "Departure Runway", 300, MUI_LAYOUT_SINGLE);
        MUI_AddButton(&muiDepRunwayWin, "Confirm", 2200, 0);
        MUI_ShowWindow(&muiDepRunwayWin);
        muiDepRunwayWin.blockClose = 1;
        FinestraFrequenzeAperta = 1;
        // Parked at the stand ground gave at the end of the flight.
        pilotObj.finalParkingName = "gate a1";
        pilotObj.RunwayParking.lat = static_cast<float>(kKseaLat);
        pilotObj.RunwayParking.lon = static_cast<float>(kKseaLon);
    }

    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }

    // The departure as the clearance and taxi exchanges leave it at gate A1: filed, cleared,
    // taxi approved, the route to runway 16R with its guide line.
    void taxiingToRunway16R() {
        pilot& f = pilotObj;
        const Parser::runway* rwy = nullptr;
        for (const auto& r : f.departureAirport.runways)
            if (std::string(r.name) == "16R") rwy = &r;
        ASSERT_NE(rwy, nullptr);
        f.RunwayDeparture.id = rwy->number;
        CopyText(f.RunwayDeparture.name, rwy->name);
        f.RunwayDeparture.lat = rwy->lat;
        f.RunwayDeparture.lon = rwy->lon;
        f.RunwayDeparture.heading = rwy->heading;
        CopyText(f.departureRunway, rwy->name);
        isFPFiled = f.isFPFiled = 1;
        f.isIFRCleared = f.isEngStartApproved = f.isPBApproved = f.isTaxiingApproved = 1;
        isTaxiingApproved = 1;
        f.sidSelezionata = true;
        atcFlow.Transition(ATCPhase::TAXIING);
        TracciaTaxiPath(&f);
        taxiGuide.clear();
        TracciaTaxiGuide(&f);
        DetectRunwayCrossings(&f);
        ASSERT_GE(f.taxiPoints.size(), 2u);
    }

    void expectANewFlightAtRenton() {
        EXPECT_STREQ(actualAptICAO, "KRNT");
        EXPECT_STREQ(pilotObj.depFullName, "Renton Muni");
        EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Departure);
        EXPECT_EQ(pilotObj.clearedToTakeOff, 0);
        EXPECT_EQ(pilotObj.isIFRCleared, 0);
        EXPECT_TRUE(pilotObj.sids.empty());
        EXPECT_TRUE(pilotObj.FlightPlanBackup.empty());
        EXPECT_EQ(isFPFiled, 0);
        EXPECT_EQ(pilotObj.isFPFiled, 0);
        EXPECT_TRUE(pipeline.isEmpty());
        EXPECT_TRUE(outputDialogues.empty());
        EXPECT_EQ(readbackWinIsOpen, 0);
        EXPECT_EQ(readbackOpenedAt, 0.0f) << "the readback time-out is stopped";
        EXPECT_EQ(muiDepRunwayWin.isOpen, 0) << "closed although the user may not close it";
        EXPECT_EQ(muiDepRunwayWin.windowId, nullptr);
        EXPECT_EQ(FinestraFrequenzeAperta, 0);
        // The next landing gets a parking of its own airport, not the last flight's name
        // with no position behind it.
        EXPECT_EQ(pilotObj.finalParkingName, "");
        pilotObj.arrICAO = "KSEA";
        AssignArrivalParking(&pilotObj);
        EXPECT_NE(pilotObj.finalParkingName, "");
        EXPECT_NE(pilotObj.RunwayParking.lat, 0.0f);
        EXPECT_NE(pilotObj.RunwayParking.lon, 0.0f);
    }
};

TEST_F(ShutdownResetTest, AirportLoadedMessageAndMenuResetSetUpTheFlightWhereTheAircraftNowIs) {
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "menu" : "airport loaded");
        startParkedAtSeattle();
        dirtyTheFlight();
        xpsim::placeAircraft(kKrntLat, kKrntLon, 160, 0, true);
        if (fromMenu) {
            std::string error;
            ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
            EXPECT_FALSE(alreadyChecked) << "the set-up waits for the next frame";
            EXPECT_EQ(pilotObj.frequenzaCenter, 0.0) << "the next frame chooses it again";
            xpsim::runFrame();
        } else {
            // The plugin's code is linked in here, so the test delivers the simulator's message.
            XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_AIRPORT_LOADED, nullptr);
            xpsim::runFrame();
        }
        expectANewFlightAtRenton();
        stopPlugin();
    }
}

TEST_F(ShutdownResetTest, ResetRereadsTheSettingsAndKeepsTheOverlaysDuringARestore) {
    startPlugin("[General]\npluginAutostart=false\nuserDebug=true\n");
    EXPECT_TRUE(userDebug);
    pilotObj.plannedFL = 120;
    testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\nuserDebug=false\n[Flight Plan]\n");

    struct Case {
        bool restoring;
        bool overlaysKept;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        flightStateRestoreInProgress = c.restoring;
        flightStatsIsActive = true;
        flightInfoOSD.visible = 1;
        userDebug = true;
        System_ResetPlugin();
        // (flightStatsIsActive itself goes back to its first-run value with the settings
        // read; a restore writes its own value afterwards.)
        if (!c.restoring) {
            EXPECT_FALSE(flightStatsIsActive);
        }
        EXPECT_EQ(flightInfoOSD.visible, c.overlaysKept ? 1 : 0);
        EXPECT_FALSE(userDebug) << "read again from the file";
        EXPECT_EQ(previousFrequency, -1.0) << "the next frame re-evaluates the requests";
    }
    flightStateRestoreInProgress = false;

    // Without a settings file the settings stay as they were, except user debug.
    std::remove(settingsPath().c_str());
    radioLogMaxLines = 6;
    userDebug = true;
    System_ResetPlugin();
    EXPECT_EQ(radioLogMaxLines, 6);
    EXPECT_FALSE(userDebug);
}

// The aircraft moved to another gate during the taxi, then the menu's Reset, or a new
// flight loaded there by the simulator: the user starts again from the flight plan, through
// the radio box's button as on a first flight, and the conversation from its beginning.
TEST_F(ShutdownResetTest, RepositionMidTaxiThenResetOffersTheFlightPlanAgain) {
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "menu" : "airport loaded");
        startParkedAtSeattle();
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/engine/ENGN_running", {1}, &error)) << error;
        radioLogAutoHide = false;
        tune(kKseaDelivery);
        xpsim::runSeconds(2.0);
        ASSERT_NE(testsupport::drawnLabel("File flight plan"), nullptr) << "offered on a first flight";

        // Where the taxi clearance leaves the flight: filed, cleared, taxiing to 16R.
        taxiingToRunway16R();
        tune(kKseaGround);
        xpsim::setGroundSpeedKnots(15.0);
        xpsim::runSeconds(4.0);
        xpsim::setGroundSpeedKnots(0.0);
        xpsim::placeAircraft(kKseaOtherGateLat, kKseaOtherGateLon, 180, 0, true);
        if (fromMenu) {
            // Moved by a placement tool: the teleport watch sees the jump; then the menu.
            xpsim::runSeconds(2.0);
            ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
        } else {
            // A new flight loaded there. The plugin's code is linked in here, so the test
            // delivers the simulator's messages of a flight load.
            XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
            XPluginReceiveMessage(XPLM_PLUGIN_XPLANE, XPLM_MSG_AIRPORT_LOADED, nullptr);
        }
        xpsim::runSeconds(1.0);
        tune(kKseaDelivery);
        xpsim::runSeconds(2.0);
        ASSERT_NE(testsupport::drawnLabel("File flight plan"), nullptr) << "the radio box offers the plan again";
        ASSERT_TRUE(testsupport::clickLabel("File flight plan"));
        EXPECT_EQ(fileFlightPlanWinIsOpen, 1);
        EXPECT_TRUE(muiFileFlightPlanWin.isOpen);
        EXPECT_EQ(atcFlow.phase, ATCPhase::IDLE) << "the conversation starts from its beginning";
        stopPlugin();
        testsupport::resetRadioAndWindows();
    }
}

TEST_F(ShutdownResetTest, StopReleasesEachThingOnceAndAReloadRegistersEachOnce) {
    startPlugin("[General]\npluginAutostart=false\n");
    const int me = xpsim::inProcessPluginId();
    for (const char* c : kCommands) EXPECT_EQ(xpsim::commandHandlerCount(c), 1) << c;
    const int loops = xpsim::flightLoopCount(me);
    EXPECT_EQ(loops, 14) << "conflict check, ground checks, teleport watch, the two language-model loops, the "
                            "workers' results, the pilot checklist, the weather changes, the main tick, the automated "
                            "flight's loop and the random flight's four";
    ASSERT_NE(window, nullptr);
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(ChecklistDialog_Window(&l, &t, &r, &b));
    const auto checklistWindowExists = [&] {
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.left == l && w.top == t && w.right == r && w.bottom == b) return true;
        return false;
    };
    ASSERT_TRUE(checklistWindowExists());

    XPluginStop();
    for (const char* c : kCommands) EXPECT_EQ(xpsim::commandHandlerCount(c), 0) << c;
    EXPECT_EQ(xpsim::flightLoopCount(me), 0)
        << "every loop goes at stop: the simulator may keep a stopped plugin loaded (after an update)";
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(checklistWindowExists()) << "the checklist's window goes with the plugin";
    EXPECT_NE(testsupport::readFile(settingsPath()).find("[General]"), std::string::npos)
        << "the settings are written at stop";

    XPluginStop();  // a second stop finds nothing left to release
    EXPECT_EQ(xpsim::flightLoopCount(me), 0);
    started_ = false;

    // The simulator unloads the plugin and loads it again.
    xpsim::dropInProcessPlugin();
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    for (const char* c : kCommands) EXPECT_EQ(xpsim::commandHandlerCount(c), 1) << c;
    EXPECT_EQ(xpsim::flightLoopCount(me), loops);
    const std::vector<std::string> menus = xpsim::describeMenus();
    EXPECT_EQ(std::count(menus.begin(), menus.end(), "Vorlane >"), 1);
    xpsim::runFrames(3);
    const bool before = headingIndicatorActive;
    xpsim::commandOnce("Vorlane/heading_indicator");
    EXPECT_NE(headingIndicatorActive, before) << "one handler acts once";
}

}  // namespace

}  // namespace file_ShutdownResetTest
