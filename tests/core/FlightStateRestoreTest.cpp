// Restoring a snapshot with the plugin started in this process on the sample scenery: the
// checks that leave the flight untouched, the procedures found again by name, the move and
// the engines, COM1, the radio log before the reconciler's entry, hand-edited counts, and the
// simulator's load messages of the move arriving inside the restore or frames after it.
#include "HeldAirportReads.h"
#include "StartedPlugin.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "atc/ATCFlowState.h"
#include "base/FirstFrameState.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "enroute/WeatherDeviation.h"
#include "airport/RouteGeometry.h"
#include "base/Log.h"
#include "plugin/Hooks.h"
#include "plugin/Reset.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateRestore.h"
#include "snapshots/FlightStateSave.h"

namespace file_FlightStateRestoreTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;

// Seattle-Tacoma gate A1, and a place at Boeing Field some 6 nm north.
constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657, kGateElevFt = 433.0;
constexpr double kBfiLat = 47.53788653, kBfiLon = -122.30497779;

// A slot saved at gate A1 with engines off, COM1 on KSEA clearance delivery, a plan of three fixes
// and five radio lines; extra lines go into the sections they name.
std::string slotText(const std::string& meta = "version=1\ndepICAO=KSEA\narrICAO=KPDX\n",
                     const std::string& extra = "") {
    std::string text = "; FlightState checkpoint \xE2\x80\x94 generated 1772546700\n\n[Meta]\n" + meta +
                       "summary=KSEA \xE2\x86\x92 KPDX \xC2\xB7 FL120 Departure \xC2\xB7 03 Mar 14:05\n"
                       "nomeVolo=N738VL\n"
                       "\n[Position]\nlat=47.4422103300\nlon=-122.3021365700\nalt=433.000000\nheading=45.000000\n"
                       "onGround=1\n"
                       "\n[FlightData]\nplannedFL=12000\npianoDiVolo=SEA J1 BTG\n"
                       "\n[Clearances]\nisFPFiled=1\nisRadioBusy=1\nsquawk=4721\ndepartureRunway=16C\n"
                       "\n[Frequencies]\nactualFrequency=128000.0000000000\nactualFrequencyName=DELIVERY\n"
                       "frequenzaObiettivoHandoffOnly=128000.0000000000\n"
                       "\n[ATCState]\nengineRunning=0\n"
                       "\n[Globals]\npluginEnabled=1\n"
                       "\n[SIDSTAR]\nsidSelezionata=true\n"
                       "\n[FlightPlan]\ncount=3\n"
                       "wp_0_name=SEA\nwp_0_lat=47.435000\nwp_0_lon=-122.309000\nwp_0_order=2\nwp_0_restT=66\n"
                       "wp_1_name=J1FIX\nwp_1_lat=46.900000\nwp_1_lon=-122.700000\nwp_1_order=2\n"
                       "wp_2_name=BTG\nwp_2_lat=45.748000\nwp_2_lon=-122.591000\nwp_2_order=2\n"
                       "\n[RadioLog]\n";
    for (int i = 0; i < 5; ++i)
        text += "rl_" + std::to_string(i) + "_text=12:0" + std::to_string(i) + " line " + std::to_string(i) + "\nrl_" +
                std::to_string(i) + "_prefLen=6\n";
    text += "count=5\n";
    return text + extra;
}

class FlightStateRestoreTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
        // The aircraft stands at Boeing Field, engines running, COM1 on its tower.
        xpsim::placeAircraft(kBfiLat, kBfiLon, 320.0, 6.0, true);
        setInts("sim/flightmodel/engine/ENGN_running", std::vector<double>(8, 1.0));
        setInts("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {120600});
        xpsim::runFrames(5);
        ASSERT_TRUE(alreadyChecked);
    }

    static void setInts(const std::string& name, const std::vector<double>& values) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(name, values, &error)) << error;
    }
    static std::vector<double> values(const std::string& name) {
        std::vector<double> v;
        std::string error;
        EXPECT_TRUE(xpsim::getDatarefValues(name, &v, &error)) << error;
        return v;
    }
    static std::vector<double> engines() {
        std::vector<double> v = values("sim/flightmodel/engine/ENGN_running");
        v.resize(8);
        return v;
    }
    static double com1() { return values("sim/cockpit2/radios/actuators/com1_frequency_hz_833").at(0); }

    static void writeSlots(const FlightStateSlots& slots) { ASSERT_TRUE(FlightState_WriteSlots(slots)); }
    static std::string flash() { return hudOSD.message; }

    // Arms the slot as the window's Load does, then runs the frame that reads it and the one
    // that applies it.
    static void load(int slot) {
        FlightState_Restore(slot);
        xpsim::runFrames(2);
    }

    // A flight the failed restores must leave as it is.
    static void markTheRunningFlight() {
        pilotObj.depICAO = "KBFI";
        pilotObj.squawk = 1200;
        outputDialogues.clear();
        DialogueEntry e{};
        e.text = "12:00 running flight";
        outputDialogues.push_back(e);
    }
    static void expectTheRunningFlight() {
        EXPECT_EQ(pilotObj.depICAO, "KBFI");
        EXPECT_EQ(pilotObj.squawk, 1200);
        ASSERT_FALSE(outputDialogues.empty());
        EXPECT_EQ(outputDialogues.front().text, "12:00 running flight");
        EXPECT_FALSE(flightStateRestoreInProgress);
        EXPECT_EQ(pendingRestoreSlot, -1) << "a failed restore is not tried again";
    }
};

TEST_F(FlightStateRestoreTest, ASlotThatFailsItsChecksLeavesTheFlightUntouched) {
    struct Case {
        const char* name;
        std::string text;  // empty: the slot is gone by the frame that restores it
        const char* flash;
    };
    const std::vector<Case> cases = {
        {"slot gone", "", "Vorlane:Restore failed: slot empty"},
        {"comment only", "; FlightState checkpoint \xE2\x80\x94 generated 1\n\n[Meta]\n",
         "Vorlane:Restore failed: slot has no data"},
        {"version 0", slotText("version=0\ndepICAO=KSEA\n"), "Vorlane:Invalid save file version"},
        {"version missing", slotText("depICAO=KSEA\n"), "Vorlane:Invalid save file version"},
        {"empty departure", slotText("version=1\ndepICAO=\narrICAO=KPDX\n"),
         "Vorlane:Save file missing departure ICAO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSlots({{4, c.text.empty() ? "x=1\n" : c.text}});
        markTheRunningFlight();
        FlightState_Restore(4);
        EXPECT_EQ(flash(), "Vorlane:Restoring state on next frame...");
        if (c.text.empty()) FlightState_ClearSlot(4);
        xpsim::runFrames(2);
        EXPECT_EQ(flash(), c.flash);
        expectTheRunningFlight();
    }

    // Arming a slot the file does not hold, or a number outside 0..9, arms nothing.
    FlightState_Restore(7);
    EXPECT_EQ(flash(), "Vorlane:No saved state found");
    EXPECT_EQ(pendingRestoreSlot, -1);
    hudOSD.message[0] = '\0';
    FlightState_Restore(10);
    EXPECT_EQ(flash(), "");
    EXPECT_EQ(pendingRestoreSlot, -1);
}

// A version above 1 is read like version 1; arming 3 then 5 before the frame restores 5.
TEST_F(FlightStateRestoreTest, TheLastSlotArmedIsRestored) {
    writeSlots({{3, slotText("version=1\ndepICAO=KBFI\n")}, {5, slotText("version=2\ndepICAO=KSEA\narrICAO=KPDX\n")}});
    atcFlow.Transition(ATCPhase::TAXIING);
    FlightState_Restore(3);
    FlightState_Restore(5);
    xpsim::runFrames(2);
    EXPECT_EQ(flash(),
              "Vorlane:State restored: KSEA \xE2\x86\x92 KPDX \xC2\xB7 FL120 Departure \xC2\xB7 03 Mar 14:05 (slot 5)");
    EXPECT_EQ(pilotObj.depICAO, "KSEA");
    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
    EXPECT_FALSE(pilotObj.departureAirport.runways.empty()) << "Seattle-Tacoma read again";
    EXPECT_FALSE(pilotObj.arrivalAirport.runways.empty()) << "and Portland";
    EXPECT_EQ(atcFlow.phase, ATCPhase::IDLE) << "the abandoned flight's phase is not carried into the restored one";
    EXPECT_STREQ(pilotObj.nomeVolo, "N738VL");
    EXPECT_EQ(pilotObj.squawk, 4721);
    EXPECT_EQ(pilotObj.plannedFL, 12000);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(pilotObj.isRadioBusy, 0) << "no exchange is under way: the radio is free";
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0) << "a hand-off to the tuned frequency is not pending";
    EXPECT_FALSE(flightStateRestoreInProgress);
}

std::vector<std::string>& flashesShown() {
    static std::vector<std::string> shown;
    return shown;
}

// A departure airport the scenery lacks refuses the slot before anything changes: flying
// on would keep the airport of the flight before. An arrival the scenery lacks is left out
// and the restore goes on; the developer's step lines are written only in developer mode,
// the messages in every mode.
TEST_F(FlightStateRestoreTest, ADepartureTheSceneryLacksIsRefused) {
    writeSlots({{1, slotText("version=1\ndepICAO=ZZZZ\narrICAO=KPDX\n")}});
    markTheRunningFlight();
    const std::size_t runways = pilotObj.departureAirport.runways.size();
    ASSERT_GT(runways, 0u) << "Boeing Field's model";
    load(1);
    EXPECT_EQ(flash(), "Vorlane:Restore failed: airport ZZZZ is not in the scenery");
    expectTheRunningFlight();
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), runways);
    EXPECT_NEAR(values("sim/flightmodel/position/latitude").at(0), kBfiLat, 1e-6) << "the aircraft stays";

    ScreenTextTargets capture;
    capture.flash = [](const char* message, float) { flashesShown().push_back(message); };
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer mode" : "user mode");
        developerDEBUG = developer;
        Log_SetScreenTextTargets(capture);
        flashesShown().clear();
        writeSlots({{1, slotText("version=1\ndepICAO=KSEA\narrICAO=YYYY\n")}});
        const std::size_t mark = xpsim::logLines().size();
        load(1);
        ConnectHooks();
        ASSERT_EQ(flashesShown().size(), 2u);
        EXPECT_EQ(flashesShown()[0], "Vorlane:Restoring state on next frame...");
        EXPECT_EQ(flashesShown()[1].rfind("Vorlane:State restored: ", 0), 0u) << flashesShown()[1];
        EXPECT_EQ(pilotObj.depICAO, "KSEA");
        EXPECT_NE(pilotObj.arrICAO, "YYYY") << "the ident is not taken without its airport";
        EXPECT_EQ(pilotObj.squawk, 4721) << "the rest of the flight is restored";
        int steps = 0;
        for (std::size_t i = mark; i < xpsim::logLines().size(); ++i)
            steps += xpsim::logLines()[i].find("STEP7: ") != std::string::npos;
        EXPECT_EQ(steps > 0, developer);
    }
}

// A slot holding a value out of its range (a hand-edited or damaged one) is refused with a
// message naming it, before anything of the running flight changes: nothing of it reaches
// the simulator or the plugin's arithmetic.
TEST_F(FlightStateRestoreTest, ASlotWithAValueOutOfItsRangeIsRefused) {
    struct Case {
        const char* name;
        std::string extra;  // appended: a later line replaces the key's value
        const char* named;  // what the message names
    };
    const std::vector<Case> cases = {
        {"latitude not a number", "\n[Position]\nlat=nan\n", "Position lat=nan"},
        {"longitude infinite", "\n[Position]\nlon=-inf\n", "Position lon=-inf"},
        {"latitude 95", "\n[Position]\nlat=95.0\n", "Position lat=95.0"},
        {"longitude 200", "\n[Position]\nlon=200\n", "Position lon=200"},
        {"elevation 1e38 m", "\n[Position]\nelevationMeters=1e38\n", "Position elevationMeters=1e38"},
        {"altitude 1e38 ft", "\n[Position]\nalt=1e38\n", "Position alt=1e38"},
        {"speed 3.4e38 m/s", "\n[Position]\nspeed=3.4e38\n", "Position speed=3.4e38"},
        {"heading 1e38", "\n[Position]\nheading=1e38\n", "Position heading=1e38"},
        {"planned level past int", "\n[FlightData]\nplannedFL=99999999999\n", "FlightData plannedFL="},
        {"active index INT_MIN", "\n[FlightData]\nactualFlightPlanIndex=-2147483648\n",
         "FlightData actualFlightPlanIndex="},
        {"a waypoint at latitude 1e30", "\n[FlightPlan]\nwp_1_lat=1e30\n", "FlightPlan wp_1_lat=1e30"},
        {"a runway at longitude nan", "\n[RunwayArrival]\nlon=nan\n", "RunwayArrival lon=nan"},
        {"a STAR index of -2", "\n[SIDSTAR]\nselectedSTAR=-2\n", "SIDSTAR selectedSTAR=-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSlots({{2, slotText() + c.extra}});
        markTheRunningFlight();
        load(2);
        EXPECT_EQ(flash().rfind(std::string("Vorlane:Restore failed: ") + c.named, 0), 0u) << flash();
        EXPECT_NE(flash().find("out of range"), std::string::npos) << flash();
        expectTheRunningFlight();
        EXPECT_NEAR(values("sim/flightmodel/position/latitude").at(0), kBfiLat, 1e-6) << "the aircraft stays";
        EXPECT_EQ(com1(), 120600.0);
    }
}

// The procedures are found again by name in the lists the restore's search makes.
// The saved departure and arrival airports, larger than a frame's share of their files, are
// read off the frame, one after the other: the restore names them at once and their models
// land a frame or so later.
TEST_F(FlightStateRestoreTest, OversizedAirportsAreReadOffTheFrame) {
    Parser seattle, portland;
    ASSERT_EQ(seattle.readAptDat("KSEA", IcaoMap["KSEA"].path, IcaoMap["KSEA"].offset, 0.0f), 1);
    ASSERT_EQ(portland.readAptDat("KPDX", IcaoMap["KPDX"].path, IcaoMap["KPDX"].offset, 0.0f), 1);
    writeSlots({{0, slotText()}});
    testsupport::HeldAirportReads reads;
    load(0);
    EXPECT_EQ(pilotObj.depICAO, "KSEA");
    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
    EXPECT_TRUE(pilotObj.departureAirport.runways.empty()) << "not read in the restore's frame";
    EXPECT_TRUE(pilotObj.arrivalAirport.runways.empty()) << "nor the arrival";
    EXPECT_EQ(logCount("airport KSEA is larger than 4096 bytes: read off the frame"), 1);
    EXPECT_EQ(logCount("airport KPDX is larger than 4096 bytes: read off the frame"), 0) << "one read at a time";

    testsupport::HeldAirportReads::land(reads);
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), seattle.runways.size());
    EXPECT_EQ(pilotObj.departureAirport.puntiTaxi.size(), seattle.puntiTaxi.size());
    EXPECT_EQ(pilotObj.departureAirport.towerFrequency, seattle.towerFrequency);
    EXPECT_TRUE(pilotObj.arrivalAirport.runways.empty());
    EXPECT_EQ(logCount("airport KPDX is larger than 4096 bytes: read off the frame"), 1) << "asked as Seattle lands";

    testsupport::HeldAirportReads::land(reads);
    EXPECT_EQ(pilotObj.arrivalAirport.runways.size(), portland.runways.size());
    EXPECT_EQ(pilotObj.arrivalAirport.puntiTaxi.size(), portland.puntiTaxi.size());
    EXPECT_EQ(pilotObj.arrivalAirport.towerFrequency, portland.towerFrequency);
    EXPECT_EQ(pilotObj.departureAirport.runways.size(), seattle.runways.size()) << "the departure kept";
}

TEST_F(FlightStateRestoreTest, TheSidIsFoundAgainByName) {
    // What the search lists for 16C at Seattle-Tacoma.
    writeSlots({{0, slotText()}});
    load(0);
    std::vector<std::string> names;
    for (const pilot::sid& s : pilotObj.sids) names.push_back(s.name);
    ASSERT_GE(names.size(), 3u) << "the sample procedures of 16C";

    struct Case {
        const char* name;
        std::string sidName;
        int savedIndex;
        int chosen;
    };
    const std::vector<Case> cases = {
        {"saved at another position", names[2], 0, 2},
        {"no longer listed", "GONE1", 2, 0},
        {"no name, index in the list", "", 1, 1},
        {"no name, index past the list", "", static_cast<int>(names.size()) + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSlots({{0, slotText("version=1\ndepICAO=KSEA\narrICAO=KPDX\n",
                                 "\n[SIDSTAR]\nsidSelezionata=true\nselectedSID=" + std::to_string(c.savedIndex) +
                                     "\nnumeroDiSidTrovate=99\nsidName=" + c.sidName + "\n")}});
        load(0);
        EXPECT_EQ(pilotObj.selectedSID, c.chosen);
        EXPECT_EQ(pilotObj.numeroDiSidTrovate, static_cast<int>(names.size()));
        EXPECT_TRUE(pilotObj.sidSelezionata);
    }
}

// A flight without a STAR comes back without one: "Don't use STAR" (no STAR looked for)
// gets no STAR list, and no STAR chosen (index -1) stays unchosen though the runway has
// STARs; a STAR saved by name is found again.
TEST_F(FlightStateRestoreTest, AFlightWithoutAStarComesBackWithoutOne) {
    const std::string arrival = "\n[RunwayArrival]\nname=10R\n";
    writeSlots({{0, slotText("version=1\ndepICAO=KSEA\narrICAO=KPDX\n", arrival)}});
    load(0);
    std::vector<std::string> names;
    for (const pilot::sid& s : pilotObj.stars) names.push_back(s.name);
    ASSERT_GE(names.size(), 2u) << "the sample STARs of Portland 10R";

    struct Case {
        const char* name;
        std::string sidstar;
        bool listed;
        int chosen;
    };
    const std::vector<Case> cases = {
        {"Don't use STAR", "\n[Globals]\nlookForSTAR=0\n[SIDSTAR]\nselectedSTAR=0\nstarName=\n", false, 0},
        {"no STAR chosen", "\n[Globals]\nlookForSTAR=1\n[SIDSTAR]\nselectedSTAR=-1\nstarName=\n", true, -1},
        {"a STAR by its name", "\n[Globals]\nlookForSTAR=1\n[SIDSTAR]\nselectedSTAR=0\nstarName=" + names[1] + "\n",
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSlots({{0, slotText("version=1\ndepICAO=KSEA\narrICAO=KPDX\n", arrival + c.sidstar)}});
        load(0);
        EXPECT_EQ(flash().rfind("Vorlane:State restored: ", 0), 0u) << flash();
        EXPECT_EQ(pilotObj.stars.empty(), !c.listed);
        EXPECT_EQ(pilotObj.numeroDiStarTrovate, c.listed ? static_cast<int>(names.size()) : 0);
        EXPECT_EQ(pilotObj.selectedSTAR, c.chosen);
    }
}

// From Boeing Field to the saved gate: the aircraft is moved, its engines stop and stay
// stopped after the load the move causes, COM1 is tuned, the radio log comes back before the
// reconciler's new entry.
TEST_F(FlightStateRestoreTest, TheAircraftGoesBackToTheGateWithItsRadio) {
    deliverSimMessages();
    writeSlots({{0, slotText()}});
    load(0);
    EXPECT_NEAR(pilotObj.lat, kGateLat, 1e-6);
    EXPECT_EQ(engines(), std::vector<double>(8, 0.0));
    EXPECT_EQ(com1(), 128000.0);
    EXPECT_EQ(actualFrequency, 128000.0);
    ASSERT_GE(outputDialogues.size(), 5u);
    const float restoredAt = outputDialogues[0].timeAdded;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(outputDialogues[i].text, "12:0" + std::to_string(i) + " line " + std::to_string(i));
        EXPECT_EQ(outputDialogues[i].prefLen, 6);
        EXPECT_FLOAT_EQ(outputDialogues[i].r, 1.0f);
        EXPECT_FLOAT_EQ(outputDialogues[i].timeAdded, restoredAt);
        EXPECT_FALSE(outputDialogues[i].isActionEntry);
    }

    xpsim::runFrames(90);  // the load of the move, and the reconciler's runs
    EXPECT_TRUE(xpsim::flightLoaded());
    EXPECT_NEAR(values("sim/flightmodel/position/latitude").at(0), kGateLat, 1e-4);
    EXPECT_EQ(engines(), std::vector<double>(8, 0.0)) << "the engines the simulator started with the move stop again";
    EXPECT_EQ(pilotObj.depICAO, "KSEA") << "the load did not reset the restored flight";
    EXPECT_EQ(pilotObj.FlightPlan.size(), 3u);
    ASSERT_GE(outputDialogues.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(outputDialogues[i].isActionEntry);
    EXPECT_TRUE(outputDialogues.back().isActionEntry) << "the reconciler's entry follows the restored lines";
    EXPECT_EQ(com1(), 128000.0);
}

// Where the aircraft already stands, and with no frequency saved: nothing moves, the
// engines are left alone, COM1 stays as tuned.
TEST_F(FlightStateRestoreTest, AtTheSavedPlaceNothingMoves) {
    xpsim::setTerrainFlat(kGateElevFt / 3.28084);
    xpsim::placeAircraft(kGateLat, kGateLon + 0.001, 45.0, kGateElevFt / 3.28084, true);  // 75 m east
    xpsim::runFrame();
    std::string text = slotText();
    text.replace(text.find("actualFrequency=128000"), 22, "actualFrequency=0.0000");
    writeSlots({{0, text}});
    auto loadsSent = [] {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find("flight load: sending") != std::string::npos;
        return n;
    };
    const int before = loadsSent();
    load(0);
    xpsim::runFrames(4);
    EXPECT_EQ(loadsSent(), before) << "the aircraft was not placed anew";
    EXPECT_NEAR(values("sim/flightmodel/position/longitude").at(0), kGateLon + 0.001, 1e-6);
    EXPECT_EQ(engines(), std::vector<double>(8, 1.0)) << "a skipped move leaves the engines alone";
    EXPECT_EQ(com1(), 120600.0);
    EXPECT_EQ(pilotObj.depICAO, "KSEA");
}

// A hand-edited slot without its position leaves the aircraft where it stands rather than
// moving it to 0, 0.
TEST_F(FlightStateRestoreTest, ASlotWithoutAPositionLeavesTheAircraftWhereItStands) {
    std::string text = slotText();
    text.replace(text.find("lat=47.4422103300\n"), 18, "");
    writeSlots({{0, text}});
    load(0);
    EXPECT_NEAR(values("sim/flightmodel/position/latitude").at(0), kBfiLat, 1e-6);
    EXPECT_NEAR(values("sim/flightmodel/position/longitude").at(0), kBfiLon, 1e-6);
    EXPECT_EQ(pilotObj.squawk, 4721) << "the rest is restored";
    EXPECT_TRUE(logHas("holds no position"));
}

// Counts a hand-edited file carries read only the entries it holds, and at most the plan's
// 500 entries and the radio log's 200 lines.
TEST_F(FlightStateRestoreTest, HugeCountsReadOnlyTheEntriesThere) {
    std::string text = slotText();
    text.replace(text.find("[FlightPlan]\ncount=3"), 20, "[FlightPlan]\ncount=2000000000");
    text.replace(text.find("count=5\n"), 8, "count=2147483647\n");
    std::string many = "\n[FlightPlanBackup]\ncount=900\n";
    for (int i = 0; i < 900; ++i) many += "wp_" + std::to_string(i) + "_name=B" + std::to_string(i) + "\n";
    writeSlots({{0, text + many}});
    load(0);
    EXPECT_EQ(pilotObj.FlightPlan.size(), 3u);
    EXPECT_EQ(pilotObj.FlightPlanBackup.size(), kFlightStateMaxPlanEntries);
    EXPECT_EQ(pilotObj.FlightPlanBackup.back().name, "B499");
    std::size_t restoredLines = 0;  // the reconciler's entry may follow them
    for (const DialogueEntry& e : outputDialogues) restoredLines += e.isActionEntry ? 0 : 1;
    EXPECT_EQ(restoredLines, 5u);
    EXPECT_EQ(pilotObj.FlightPlan[0].restT, 'B');
}

// Every text is cut when read, whatever length the file gives it: a radio line of 200,000
// characters comes back as its first kFlightStateMaxTextBytes, cut on a whole character.
TEST_F(FlightStateRestoreTest, EveryTextIsCutWhenRead) {
    std::string longLine = "12:00 ATC: ";
    while (longLine.size() < 200000) longLine += "\xE2\x86\x92x";
    std::string text = slotText();
    text.replace(text.find("rl_0_text=12:00 line 0"), 22, "rl_0_text=" + longLine);
    text += "\n[FlightData]\npianoDiVolo=" + std::string(10000, 'R') + "\n";
    writeSlots({{0, text}});
    load(0);
    xpsim::runFrame();  // the file is near a frame's share: the slot's read ends a frame later
    ASSERT_EQ(flash().rfind("Vorlane:State restored: ", 0), 0u) << flash();
    ASSERT_FALSE(outputDialogues.empty());
    const std::string& restored = outputDialogues[0].text;
    EXPECT_LE(restored.size(), kFlightStateMaxTextBytes);
    EXPECT_GE(restored.size(), kFlightStateMaxTextBytes - 3);
    EXPECT_EQ(longLine.compare(0, restored.size(), restored), 0);
    EXPECT_NE(static_cast<unsigned char>(longLine[restored.size()]) & 0xC0, 0x80) << "a whole character";
    EXPECT_EQ(pilotObj.pianoDiVolo, std::string(kFlightStateMaxTextBytes, 'R'));
}

// The simulator's load messages of the move, inside the restore, a frame after it or three
// frames after it: the restored flight survives each.
TEST_F(FlightStateRestoreTest, TheMovesLoadMessagesLeaveTheRestoredFlight) {
    struct Case {
        const char* name;
        int planeFrame;    // frames after the restore's; -1 inside the restore
        int airportFrame;  // the same
    };
    const std::vector<Case> cases = {
        {"inside the restore", -1, -1},
        {"a frame later", 1, 1},
        {"plane a frame later, airport three frames later", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xpsim::placeAircraft(kBfiLat, kBfiLon, 320.0, 6.0, true);
        writeSlots({{0, slotText()}});
        if (c.planeFrame < 0)
            FlightState_SetResetHook([] {
                System_ResetPlugin();
                XPluginReceiveMessage(0, XPLM_MSG_PLANE_LOADED, nullptr);
                XPluginReceiveMessage(0, XPLM_MSG_AIRPORT_LOADED, nullptr);
            });
        load(0);
        FlightState_SetResetHook(System_ResetPlugin);
        for (int frame = 1; frame <= 4; ++frame) {
            if (frame == c.planeFrame) XPluginReceiveMessage(0, XPLM_MSG_PLANE_LOADED, nullptr);
            if (frame == c.airportFrame) XPluginReceiveMessage(0, XPLM_MSG_AIRPORT_LOADED, nullptr);
            xpsim::runFrame();
        }
        xpsim::runFrames(30);
        EXPECT_EQ(pilotObj.depICAO, "KSEA");
        EXPECT_EQ(pilotObj.FlightPlan.size(), 3u);
        EXPECT_EQ(pilotObj.squawk, 4721);
        EXPECT_EQ(flightLoadWaitFrames, 0);
        EXPECT_TRUE(alreadyChecked);
        EXPECT_TRUE(!outputDialogues.empty() && outputDialogues[0].text == "12:00 line 0");
    }

    // Later loads are the user's own again: the airport-loaded message resets the flight.
    xpsim::runSeconds(kFlightStateLoadWindowSeconds + 1.0);
    XPluginReceiveMessage(0, XPLM_MSG_AIRPORT_LOADED, nullptr);
    EXPECT_FALSE(alreadyChecked);
    EXPECT_TRUE(outputDialogues.empty());
}

// The plugin's started state comes back with the flight and the menu shows it.
TEST_F(FlightStateRestoreTest, TheRestoredStartedStateShowsInTheMenu) {
    auto menuItems = [] {
        std::vector<std::string> items;
        for (const std::string& line : xpsim::describeMenus())
            if (line.find("Start plugin") != std::string::npos || line.find("Stop plugin") != std::string::npos)
                items.push_back(line.substr(line.find_first_not_of(' ')));
        return items;
    };
    ASSERT_EQ(menuItems(), (std::vector<std::string>{"Start plugin (disabled)", "Stop plugin"}));
    writeSlots({{0, slotText("version=1\ndepICAO=KSEA\narrICAO=KPDX\n", "\n[Globals]\npluginEnabled=0\n")}});
    load(0);
    EXPECT_EQ(pluginEnabled, 0);
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Start plugin", "Stop plugin (disabled)"}));
    writeSlots({{0, slotText()}});
    load(0);
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Start plugin (disabled)", "Stop plugin"}));
}

// A flight saved while deviating around weather comes back deviating: its weather waypoint
// is still the fix it flies to, and passing it brings ATC's resume call; a resume call not
// yet read back when it was saved (the queue is not saved) comes again.
TEST_F(FlightStateRestoreTest, AWeatherDeviationUnderWayComesBack) {
    struct Case {
        const char* name;
        bool passedBeforeSave;
    };
    for (const Case c : {Case{"flying to the weather waypoint", false}, Case{"resume call not read back", true}}) {
        SCOPED_TRACE(c.name);
        // En route south of Seattle at FL350, a cell 24 nm ahead and the waypoint beside it.
        xpsim::placeAircraft(46.9, -122.6, 180.0, 35000 * 0.3048, false);
        xpsim::runFrames(2);
        pilot& f = pilotObj;
        f.depICAO = "KSEA";
        f.arrICAO = "KPDX";
        f.SetPilotName("N738VL");
        f.flightPhase = FlightPhase::Enroute;
        f.FlightPlan.clear();
        for (const float lat : {46.0f, 45.6f}) {
            pilot::flightPlanLoc e;
            e.name = lat > 45.8f ? "FIX1" : "FIX2";
            e.lat = lat;
            e.lon = -122.6f;
            e.order = 2;
            f.FlightPlan.push_back(e);
        }
        f.actualFlightPlanIndex = 0;
        WeatherDeviationState& w = f.weatherDeviation;
        w = WeatherDeviationState{};
        w.advisoryGiven = true;
        w.cellLat = 46.5;
        w.cellLon = -122.6;
        w.cellDistanceNm = 24.0f;
        w.deviationSide = 1;
        ASSERT_TRUE(WeatherDeviation_InjectWxFix(&f));
        ASSERT_EQ(f.FlightPlan[0].name, "WX01");
        if (c.passedBeforeSave) {
            SetFlightPlanIndex(&f, 1, "passed");
            ASSERT_TRUE(w.resumeQueued);
        }
        FlightState_Save(0, "");
        const int savedIndex = f.actualFlightPlanIndex;

        xpsim::placeAircraft(kBfiLat, kBfiLon, 320.0, 6.0, true);
        xpsim::runFrames(2);
        load(0);
        ASSERT_EQ(flash().rfind("Vorlane:State restored: ", 0), 0u) << flash();
        ASSERT_EQ(f.FlightPlan.size(), 3u);
        EXPECT_EQ(f.FlightPlan[0].name, "WX01");
        EXPECT_TRUE(w.deviating);
        EXPECT_STREQ(w.wxFixName, "WX01");
        EXPECT_STREQ(w.rejoinFixName, "FIX1");
        EXPECT_EQ(f.actualFlightPlanIndex, savedIndex) << "the fix it was flying to";
        if (!c.passedBeforeSave) {
            EXPECT_FALSE(w.resumeQueued) << "not before the waypoint is passed";
            SetFlightPlanIndex(&f, 1, "passed");
        }
        EXPECT_TRUE(w.resumeQueued);
        ASSERT_FALSE(pipeline.isEmpty());
        EXPECT_NE(std::strstr(pipeline.peekNext().text, "resume own navigation"), nullptr)
            << pipeline.peekNext().text;
        pipeline.clear();
    }
}

}  // namespace

}  // namespace file_FlightStateRestoreTest
