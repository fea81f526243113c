// The flight-information panel as the user sees it with the plugin started under the
// simulated host at Seattle-Tacoma: its lines for a flight parked at the gate, taxiing
// from gate A1 toward 16R across 16L and 16C, en route and on final (reviewed golden text);
// the flight-plan index clamp, the paused tick, the faults it must not make (a stale
// procedure index, no true airspeed, an empty plan), the one-time navigation-data warning,
// the heading bar's decisions and the debug panel outside developer mode.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StartedPlugin.h"
#include "airport/AptDatIndex.h"
#include "atc/ATCFlowState.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "display/FlightInformation.h"
#include "display/Overlay.h"
#include "plugin/Reset.h"
#include "taxi/TaxiRoute.h"
#include "ui/Theme.h"
#include "ui/WarningWindow.h"
#include "windows/OptionsWindow.h"

#include "XPLMProcessing.h"

namespace file_FlightInformationTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1

class FlightInformationTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        NaviCheck_Reset();  // the aircraft's mass read on the first navigation run, whatever ran before
        startPlugin("[General]\npluginAutostart=false\n", true, 12, 10.0);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        tune(121700);
        xpsim::runSeconds(1.0);
        ASSERT_TRUE(xpsim::commandOnce("Vorlane/flight_informations_toggle"));
        ASSERT_TRUE(flightStatsIsActive);
        headingIndicatorActive = true;  // as on a first run
    }
    void TearDown() override {
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
    }

    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }

    // The panel rebuilt as the navigation check does it, as text: every line as the panel
    // lays it out (sections after the lines), with its blinking flags.
    static std::string capture() {
        OSD_ClearLines(&flightInfoOSD);
        OSD_ClearSections(&flightInfoOSD);
        printOnScreenInformations(&pilotObj);
        return panelText(flightInfoOSD);
    }
    static std::string panelText(const OSD_Overlay& panel) {
        static OSD_PanelLayout layout;
        std::string out;
        if (!OSD_LayoutPanel(&panel, 0, 1000, 1000, 1080, 0.0f, &layout)) return out;
        for (int i = 0; i < layout.lineCount; ++i) {
            out += layout.lines[i].text;
            if (layout.lines[i].flags & OSD_FLAG_BLINK) out += "  [blinks]";
            if (layout.lines[i].flags & OSD_FLAG_BLINK_VALUE) out += "  [value blinks]";
            out += "\n";
        }
        return out;
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    static bool has(const std::string& text, const std::string& line) {
        for (const std::string& l : lines(text))
            if (l == line) return true;
        return false;
    }
    // Compares with the reviewed text; VORLANE_UPDATE_GOLDEN writes it anew (review it).
    static void expectGoldenText(const std::string& name, const std::string& got) {
        const std::string path = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/" + name + ".txt";
        if (std::getenv("VORLANE_UPDATE_GOLDEN")) {
            std::ofstream(path) << got;
            return;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in.good()) << path;
        std::stringstream want;
        want << in.rdbuf();
        EXPECT_EQ(got, want.str()) << name;
    }

    static void depRunway(const char* name) {
        pilot& f = pilotObj;
        for (const auto& r : f.departureAirport.runways)
            if (std::string(r.name) == name) {
                f.RunwayDeparture.id = r.number;
                CopyText(f.RunwayDeparture.name, r.name);
                f.RunwayDeparture.lat = r.lat;
                f.RunwayDeparture.lon = r.lon;
                f.RunwayDeparture.heading = r.heading;
                f.RunwayDeparture.heightft = 433.0f;
                CopyText(f.departureRunway, r.name);
            }
    }
    // Filed KSEA to KPDX over SUMMA, HELNS and BTG, cleared for FL210.
    static void filed() {
        pilot& f = pilotObj;
        isFPFiled = f.isFPFiled = 1;
        f.depICAO = "KSEA";
        f.arrICAO = "KPDX";
        f.plannedFL = 210;
        f.squawk = 4521;
        f.LatDestino = 45.5887f;
        f.LonDestino = -122.5975f;
        f.FlightPlan.clear();
        f.AddToFlightPlan(47.4636f, -122.3078f, "KSEA", 0, 0, 0, 0, 0, 0, 0);
        f.AddToFlightPlan(47.0000f, -122.5000f, "SUMMA", 2, 0, 210, 0, 0, 0, 0);
        f.AddToFlightPlan(46.6000f, -122.6000f, "HELNS", 2, 0, 210, 0, 0, 0, 0);
        f.AddToFlightPlan(45.6200f, -122.6500f, "BTG", 3, 0, 120, 0, 0, 0, 0);
        f.AddToFlightPlan(45.5887f, -122.5975f, "Runway 10R", 6, 0, 0, 0, 0, 0, 0);
        f.AddSid("SUMMA2", "SUMMA2", 47.0f, -122.5f, true);
        f.numeroDiSidTrovate = 1;
        f.selectedSID = 0;
        f.sidSelezionata = true;
        depRunway("16L");
    }
    // Airborne at the point at the altitude, heading and speed given.
    static void flyAt(double lat, double lon, double heading, double altFt, double knots) {
        xpsim::placeAircraft(lat, lon, heading, altFt / 3.28084, false);
        xpsim::setGroundSpeedKnots(knots);
        xpsim::runSeconds(0.6);  // the navigation check reads the true airspeed
    }
};

}  // namespace

// The flight-information command shows the panel; the panel's lines parked at gate A1
// before anything is filed.
TEST_F(FlightInformationTest, ParkedAtTheGate) {
    int visibleTitled = 0;
    for (const xpsim::WindowInfo& w : xpsim::listWindows())
        if (w.title == "Flight Information" && w.visible) ++visibleTitled;
    EXPECT_EQ(visibleTitled, 1);
    xpsim::runSeconds(0.5);
    EXPECT_NE(drawn("Navigation"), nullptr) << "drawn in the panel by the navigation check";
    EXPECT_NE(drawn("KSEA delivery:"), nullptr);
    EXPECT_NE(drawn(" 128.000"), nullptr);
    expectGoldenText("flight_panel_parked", capture());
}

// Taxiing from gate A1 toward 16R: the route crosses 16L and 16C. The next hold short
// blinks its distance inside 0.3 nm, the crossing after it follows.
TEST_F(FlightInformationTest, TaxiingTowardACrossing) {
    pilot& f = pilotObj;
    filed();
    depRunway("16R");
    f.isIFRCleared = f.isEngStartApproved = f.isPBApproved = f.isTaxiingApproved = 1;
    f.taxiPoints.clear();
    TracciaTaxiPath(&f);
    taxiGuide.clear();
    TracciaTaxiGuide(&f);
    DetectRunwayCrossings(&f);
    ASSERT_EQ(f.runwayCrossings.size(), 2u);
    ASSERT_EQ(f.runwayCrossings[0].name, "16L");
    f.currentCrossingIndex = 0;
    const std::string atGate = capture();
    expectGoldenText("flight_panel_taxi_gate", atGate);

    // 0.1 nm north of the 16L bar: the distance blinks.
    const pilot::runwayCrossing& bar = f.runwayCrossings[0];
    ASSERT_NE(bar.holdShortLat, 0.0);
    xpsim::placeAircraft(bar.holdShortLat + 0.1 / 60.0, bar.holdShortLon, 180.0, 0, true);
    xpsim::runFrame();
    f.currentCrossingIndex = 0;
    const std::string nearBar = capture();
    expectGoldenText("flight_panel_taxi_bar", nearBar);
    EXPECT_TRUE(has(nearBar, "next hold short 16L: 0.1 NM (+1 more)  [value blinks]")) << nearBar;

    // Once cleared across 16L, the line reads n/a until the next crossing is current.
    f.runwayCrossings[0].crossingCleared = true;
    EXPECT_TRUE(has(capture(), "next hold short: n/a"));
    // The tower frequency as the hand-off target: no runway distance any more.
    f.frequenzaObiettivoHandoffOnly = f.departureAirport.towerFrequency;
    f.handOffTo = "Seattle Tacoma Intl Tower";
    const std::string handedOff = capture();
    EXPECT_TRUE(has(handedOff, "distance to runway: n/a")) << handedOff;
    EXPECT_TRUE(has(handedOff, "handover pending: Seattle Tacoma Intl Tower"));
}

// En route at FL210 toward HELNS on the Center, with a crosswind from the right.
TEST_F(FlightInformationTest, EnRoute) {
    pilot& f = pilotObj;
    flyAt(46.9, -122.52, 190.0, 21000.0, 300.0);
    filed();
    f.clearedToTakeOff = f.isIFRCleared = f.isTaxiingApproved = 1;
    f.clearedFL = 210;
    f.flightPhase = FlightPhase::Enroute;
    f.actualFlightPlanIndex = 2;
    f.frequenzaCenter = 125100;
    CopyText(f.nomeFreqCenter, sizeof f.nomeFreqCenter, "Seattle Center");
    f.distanzaDestinazioneLinear = 88.4f;
    f.distanzaDestinazioneTotale = 91;
    f.runwayCrossings.clear();
    cachedWindSpeed = f.windSpeed = 25;
    cachedWindHeading = f.windHeading = 280;
    calculateWCA = true;
    const std::string text = capture();
    expectGoldenText("flight_panel_enroute", text);
    EXPECT_TRUE(has(text, "distance to runway: n/a"));
    EXPECT_TRUE(has(text, "cross wind: 90")) << text;  // 280 true against the true heading 190
    EXPECT_TRUE(hudOSD.headingActive);
}

// On final for KPDX 10R after the landing clearance, with the ILS and two landing-runway
// samples of 10R.
TEST_F(FlightInformationTest, OnFinal) {
    pilot& f = pilotObj;
    const auto it = IcaoMap.find("KPDX");
    ASSERT_NE(it, IcaoMap.end());
    f.arrivalAirport.readAptDat("KPDX", it->second.path, it->second.offset, f.magneticVariation);
    ASSERT_FALSE(f.arrivalAirport.runways.empty());
    int r10R = -1;
    for (std::size_t i = 0; i < f.arrivalAirport.runways.size() && i < 8; ++i)
        if (std::string(f.arrivalAirport.runways[i].name) == "10R") r10R = static_cast<int>(i);
    ASSERT_GE(r10R, 0);
    const Parser::runway& rwy = f.arrivalAirport.runways[static_cast<std::size_t>(r10R)];
    flyAt(rwy.lat + 0.01, rwy.lon - 0.08, 100.0, 1900.0, 140.0);
    filed();
    f.clearedToTakeOff = f.isIFRCleared = f.isTaxiingApproved = f.clearedToLand = f.todReached = 1;
    f.flightPhase = FlightPhase::Landing;
    f.arrivalState = 2;
    f.actualFlightPlanIndex = 4;
    CopyText(f.RunwayArrival.name, "10R");
    f.RunwayArrival.lat = rwy.lat;
    f.RunwayArrival.lon = rwy.lon;
    f.RunwayArrival.landingType = 4;
    f.RunwayArrival.ilsFrequency = 11130;
    f.RunwayArrival.ilsCourse = 100.4f;
    f.AddStar("HHOOD4", "HHOOD4", 45.6f, -122.6f, true);
    f.numeroDiStarTrovate = 1;
    f.landingRunwaySamples[0] = f.landingRunwaySamples[1] = r10R;
    f.landingRunwaySampleCount = 2;
    f.distanzaDestinazioneLinear = 3.2f;
    f.distanzaDestinazioneTotale = 3;
    f.runwayCrossings.clear();
    const std::string text = capture();
    expectGoldenText("flight_panel_final", text);
    EXPECT_TRUE(has(text, "approaching runway: 10R"));
    EXPECT_TRUE(has(text, "ILS: 111.30  CRS: 100\xC2\xB0"));
    EXPECT_TRUE(has(text, "STAR: HHOOD4"));
}

// The index clamp in every mode; a paused simulator leaves the panel empty and clamps
// nothing; an empty plan keeps any index.
TEST_F(FlightInformationTest, TheIndexIsClampedIntoTheFlightPlan) {
    pilot& f = pilotObj;
    developerDEBUG = true;
    f.FlightPlan.clear();
    for (const char* name : {"AAA", "BBB", "CCC"}) f.AddToFlightPlan(47.0f, -122.0f, name, 2, 0, 0, 0, 0, 0, 0);
    f.actualFlightPlanIndex = 5;
    capture();
    EXPECT_EQ(f.actualFlightPlanIndex, 2);
    EXPECT_GE(logCount("FPIDX WRITE: 5 \xE2\x86\x92 2 (OSD printOnScreenInformations clamp upper)"), 1);
    f.actualFlightPlanIndex = -1;
    capture();
    EXPECT_EQ(f.actualFlightPlanIndex, 0);
    EXPECT_GE(logCount("(OSD printOnScreenInformations clamp lower)"), 1);
    developerDEBUG = false;

    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {1}, &error)) << error;
    f.actualFlightPlanIndex = 9;
    EXPECT_EQ(capture(), "");
    EXPECT_EQ(f.actualFlightPlanIndex, 9);
    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {0}, &error)) << error;

    // Nothing reads the active entry of an empty plan.
    f.FlightPlan.clear();
    f.actualFlightPlanIndex = 7;
    f.flightPhase = FlightPhase::Enroute;
    f.isTaxiingApproved = 1;
    const std::string text = capture();
    EXPECT_EQ(f.actualFlightPlanIndex, 7);
    EXPECT_TRUE(has(text, "  no waypoints"));
}

// A stale SID or STAR index never reads past its list; no true airspeed gives no estimate.
TEST_F(FlightInformationTest, StaleProcedureIndexesAndNoAirspeedShowNothingWrong) {
    pilot& f = pilotObj;
    flyAt(46.9, -122.52, 190.0, 9000.0, 0.0);
    filed();
    f.selectedSID = 3;  // past the one SID found
    f.arrivalState = 2;
    f.AddStar("HHOOD4", "HHOOD4", 45.6f, -122.6f, true);
    f.numeroDiStarTrovate = 1;
    f.selectedSTAR = -2;
    f.trueAirSpeed = 0.0f;
    f.distanzaDestinazioneLinear = 80.0f;
    const std::string text = capture();
    for (const std::string& l : lines(text)) {
        EXPECT_NE(l.rfind("SID: ", 0), 0u) << l;
        EXPECT_NE(l.rfind("STAR: ", 0), 0u) << l;
    }
    EXPECT_TRUE(has(text, "eta: -")) << text;
    EXPECT_EQ(arrivalTime, 0.0f);

    // With an airspeed the estimate is there: 80 nm at 240 kt is 20 minutes.
    f.trueAirSpeed = 240.0f / 1.9438444924406f;
    f.selectedSID = 0;
    const std::string flying = capture();
    EXPECT_TRUE(has(flying, "SID: SUMMA2"));
    EXPECT_NEAR(arrivalTime, 20.0f, 0.01f);
    bool eta = false;
    for (const std::string& l : lines(flying))
        eta = eta || (l.rfind("eta: ", 0) == 0 && l.find("(20 minutes)") != std::string::npos);
    EXPECT_TRUE(eta) << flying;
}

// The navigation-data warning: after 5 s, once per plugin load, for versions that do not
// start with three digits.
TEST_F(FlightInformationTest, TheNavDataWarningComesOnceForBadVersions) {
    struct Case {
        const char* nav;
        const char* fix;
        bool warns;
    };
    xpsim::runSeconds(5.0);  // the check waits for 5 s of simulator time
    const Case cases[] = {{"2403", "2403", false}, {"AIRAC", "2403", true}, {"2403", "", true},
                          {"24", "2403", true},    {"2403", "1x03", true},  {"1100 Version", "240", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nav) + " / " + c.fix);
        FlightInformation_ResetNavDataCheck();
        std::memset(static_cast<void*>(hudOSD.message), 0, sizeof hudOSD.message);
        earthNavDatVersion = c.nav;
        earthFixDatVersion = c.fix;
        ASSERT_GT(XPLMGetElapsedTime(), 1.0f);
        capture();
        EXPECT_EQ(std::string(hudOSD.message) == "Vorlane - WARNING: navdata not found, SID/STAR will not work",
                  c.warns);
        if (c.warns) {
            EXPECT_EQ(hudOSD.duration, 30.0f);
            EXPECT_TRUE(hudOSD.blink && hudOSD.customColor);
            EXPECT_EQ(hudOSD.r, 1.0f);
            EXPECT_EQ(hudOSD.g, 0.2f);
        }
    }
    // Never again in this load, not even after a reset.
    earthNavDatVersion = "";
    hudOSD.message[0] = '\0';
    System_ResetPlugin();
    xpsim::runSeconds(1.0);
    capture();
    EXPECT_STREQ(hudOSD.message, "");
}

// When the bar shows and with which values.
TEST_F(FlightInformationTest, TheHeadingBarDecisions) {
    pilot& f = pilotObj;
    headingIndicatorActive = true;
    depRunway("16L");
    const float rLat = f.RunwayDeparture.lat, rLon = f.RunwayDeparture.lon;
    const auto onGroundAt = [&](double northNm, double heading) {
        xpsim::placeAircraft(rLat + northNm / 60.0, rLon, heading, 0, true);
        xpsim::setGroundSpeedKnots(0.0);
        xpsim::runFrame();
    };
    // Taxiing without the take-off clearance: no bar. Without the taxi clearance, or with
    // the indicator off: no bar either.
    onGroundAt(0.3, 180.0);
    f.isTaxiingApproved = 1;
    capture();
    EXPECT_FALSE(hudOSD.headingActive);
    f.clearedToTakeOff = 1;
    capture();
    EXPECT_TRUE(hudOSD.headingActive);
    EXPECT_EQ(hudOSD.centered, 0) << "0.3 nm away and not at the holding point";
    headingIndicatorActive = false;
    capture();
    EXPECT_FALSE(hudOSD.headingActive);
    headingIndicatorActive = true;
    f.isTaxiingApproved = 0;
    capture();
    EXPECT_FALSE(hudOSD.headingActive);
    f.isTaxiingApproved = 1;
    onGroundAt(0.2, 180.0);
    capture();
    EXPECT_EQ(hudOSD.centered, 1) << "lined up 0.2 nm from the slot's position";

    // In the air: toward the active fix, centred within 1.5 nm.
    f.flightPhase = FlightPhase::Enroute;
    f.FlightPlan.clear();
    f.AddToFlightPlan(47.0f, -122.3f, "FIX", 2, 0, 0, 0, 0, 0, 0);
    f.actualFlightPlanIndex = 0;
    struct Air {
        double northNm, heading;  // from the fix, and the aircraft's heading
        int centered, side;
        float deviation;
    };
    // The fix lies due south (bearing 180 plus the magnetic variation the tick adds).
    const Air air[] = {{1.4, 180.0, 1, 0, 0.0f}, {1.6, 150.0, 0, 1, 30.0f}, {1.6, 200.0, 0, 2, 20.0f}};
    for (const Air& a : air) {
        SCOPED_TRACE(a.heading);
        xpsim::placeAircraft(47.0 + a.northNm / 60.0, -122.3, a.heading, 3000.0, false);
        xpsim::runFrame();
        const float variation = f.heading - static_cast<float>(a.heading);
        capture();
        ASSERT_TRUE(hudOSD.headingActive);
        EXPECT_EQ(hudOSD.centered, a.centered);
        if (!a.centered) {
            EXPECT_EQ(hudOSD.side, a.side);
            EXPECT_NEAR(hudOSD.deviation, a.deviation, 0.5f) << "variation " << variation;
        }
    }
    // In the air in the departure phase, or past the plan: a centred bar with distance 0.
    f.flightPhase = FlightPhase::Departure;
    capture();
    EXPECT_EQ(hudOSD.centered, 1);
    EXPECT_EQ(hudOSD.distanceNm, 0.0f);
    // After the landing is notified the bar goes.
    f.landedNotified = true;
    capture();
    EXPECT_FALSE(hudOSD.headingActive);
}

// Outside developer mode the debug panel holds only the marker line, the user-debug block
// with that setting, or nothing.
TEST_F(FlightInformationTest, TheDebugPanelOutsideDeveloperMode) {
    liveTrafficEnabled = true;
    userDebug = false;
    capture();
    EXPECT_EQ(panelText(debugInfoOSD), "  \xE2\x96\xB6 Show flight details\n");
    ASSERT_EQ(debugInfoOSD.lineCount, 1);
    EXPECT_EQ(debugInfoOSD.lines[0].r, themeAccent[0]);
    EXPECT_EQ(debugInfoOSD.lines[0].b, themeAccent[2]);

    liveTrafficEnabled = false;
    capture();
    EXPECT_EQ(panelText(debugInfoOSD), "");

    // The user-debug block shows also while the flight statistics are hidden.
    liveTrafficEnabled = true;
    userDebug = true;
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/flight_informations_toggle"));
    ASSERT_FALSE(flightStatsIsActive);
    capture();
    const std::vector<std::string> got = lines(panelText(debugInfoOSD));
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0], "Azure TTS");
    EXPECT_EQ(got[3], "engine status: 0");
    EXPECT_EQ(got[7].rfind("taxi guide size: ", 0), 0u);
    EXPECT_EQ(got[8], "  \xE2\x96\xB6 Show flight details");
    EXPECT_EQ(flightInfoOSD.lineCount, 0) << "nothing on the hidden flight panel";

    // Shown by its command, a click on the marker reaches the live-traffic window.
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/debug_informations_toggle"));
    ASSERT_EQ(debugInfoOSD.visible, 1);
    xpsim::runSeconds(0.5);
    ASSERT_TRUE(click("  \xE2\x96\xB6 Show flight details"));
    EXPECT_TRUE(muiLiveTrafficWin.isOpen);
    MUI_DestroyWindow(&muiLiveTrafficWin);
}

// In developer mode the panel's Windows group tells which windows are open. The Options and
// warning windows live above the panels: their state comes through the overlays' hooks and
// the toolkit, as start-up connects them.
TEST_F(FlightInformationTest, TheDeveloperWindowsGroupTellsWhatIsOpenAboveThePanels) {
    developerDEBUG = true;
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/debug_informations_toggle"));
    ASSERT_EQ(debugInfoOSD.visible, 1);
    capture();
    EXPECT_TRUE(has(panelText(debugInfoOSD), "chooseRwy: 0  options: 0")) << panelText(debugInfoOSD);
    optionsWinIsOpen = 1;
    CreateWarningWinControl(0, 0, 0, 0, "Test", "a warning");
    capture();
    const std::string text = panelText(debugInfoOSD);
    EXPECT_TRUE(has(text, "chooseRwy: 0  options: 1")) << text;
    EXPECT_TRUE(has(text, "flightPlanWin: 0  atcDialog: 0  warning: 1")) << text;
    developerDEBUG = false;
}

}  // namespace file_FlightInformationTest
