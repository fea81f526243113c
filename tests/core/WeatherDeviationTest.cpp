// The weather deviation under the simulated host (X-Plane 12.3, SDK 4.2): the severity of
// the simulator's weather, the look-ahead along the flight plan with xpsim's storm cells,
// the advisory and the pilot's choice, the weather waypoint, and the end of a deviation.
#include "FmsIdents.h"
#include "FreshFlight.h"

#include "XPLMNavigation.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "base/HostVersions.h"
#include "enroute/WeatherDeviation.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"
#include "xpsim/Scenario.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace file_WeatherDeviationTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 45.0, kLon = -100.0;  // the aircraft, heading north
constexpr double kCenter = 125100;

// A point distanceNm from the aircraft on a true bearing (flat earth, 60 nm a degree).
void offset(double bearingDeg, double distanceNm, double* lat, double* lon) {
    const double r = bearingDeg * 3.14159265358979323846 / 180.0;
    *lat = kLat + distanceNm * std::cos(r) / 60.0;
    *lon = kLon + distanceNm * std::sin(r) / (60.0 * std::cos(kLat * 3.14159265358979323846 / 180.0));
}

class WeatherDeviationTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        useSimulator(12);
    }
    void TearDown() override {
        pipeline.clear();
        WeatherDeviation_ResetState(&pilotObj);
        XPLMVersion = 0;
        WeatherSim_Forget();
        FreshFlightTest::TearDown();
    }
    void useSimulator(int major) {
        startHost(testsupport::makeTempDir("wx"), major);
        XPLMVersion = xpsim::xplmVersion();
        WeatherSim_Forget();
        pipeline.clear();
        dialogIsOpen = 0;  // the radio box's entry of an earlier case
    }
    // En route on the Center at FL350, heading north, the plan's fixes straight ahead.
    static void cruise(const std::vector<std::pair<double, double>>& fixes) {
        pilot& f = pilotObj;
        f.SetPilotName("Vorlane one two three");
        f.lat = kLat;
        f.lon = kLon;
        f.alt = 35000.0f;
        f.heading = 0.0f;
        f.flightPhase = FlightPhase::Enroute;
        f.onGround = 0;
        f.frequenzaCenter = kCenter;
        f.actualFrequency = kCenter;
        f.actualFrequencyName = "CENTER";
        f.distanzaDestinazioneLinear = 400.0f;
        f.clearedFL = 350;
        f.FlightPlan.clear();
        int n = 0;
        for (const auto& p : fixes) {
            pilot::flightPlanLoc e;
            e.name = "FIX" + std::to_string(++n);
            e.lat = static_cast<float>(p.first);
            e.lon = static_cast<float>(p.second);
            e.order = 2;
            e.fl = 350;
            f.FlightPlan.push_back(e);
        }
        f.actualFlightPlanIndex = 0;
    }
    // A fix straight ahead at a distance.
    static std::pair<double, double> ahead(double nm, double bearing = 0.0) {
        std::pair<double, double> p;
        offset(bearing, nm, &p.first, &p.second);
        return p;
    }
    // A point north and east of the aircraft's start, in nm.
    static std::pair<double, double> at(double northNm, double eastNm) {
        return {kLat + northNm / 60.0, kLon + eastNm / (60.0 * std::cos(kLat * 3.14159265358979323846 / 180.0))};
    }
    static void moveTo(double northNm, double eastNm) {
        const std::pair<double, double> p = at(northNm, eastNm);
        pilotObj.lat = p.first;
        pilotObj.lon = p.second;
    }
    static void storm(double lat, double lon, double radiusNm, double severity = 1.0) {
        char text[160];
        std::snprintf(text, sizeof text, "storm %.6f %.6f %.3f %.3f\n", lat, lon, radiusNm, severity);
        xpsim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "wx.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    // A look-ahead now: the last one long ago.
    static void lookAhead() {
        xpsim::runSeconds(1.0);
        if (xpsim::simTime() < 50.0) xpsim::runSeconds(50.0 - xpsim::simTime());
        pilotObj.weatherDeviation.lastLookAheadTime = -1000.0f;
        WeatherDeviation_Tick(&pilotObj);
    }
    // Plays the first queued message as the radio does: its completion handler runs, with
    // the readback text given back when it wants one.
    static messaggio play() {
        messaggio m = pipeline.dequeueNext();
        EXPECT_FALSE(IsEmptyMessage(m)) << "a message was queued";
        if (m.confirm) std::snprintf(response, sizeof response, "%s", m.response);
        pilotObj.isRadioBusy = 0;
        if (m.onProcessed) m.onProcessed(&pilotObj);
        return m;
    }
    // The flight on the Center with a storm 30 nm ahead, advised and its choice pending.
    void advised() {
        cruise({ahead(50), ahead(120)});
        double lat, lon;
        offset(0, 30, &lat, &lon);
        storm(lat, lon, 3.0);
        lookAhead();
        ASSERT_TRUE(pilotObj.weatherDeviation.advisoryGiven);
        const messaggio advisory = play();
        EXPECT_NE(std::strstr(advisory.text, "Vorlane one two three, "), nullptr) << advisory.text;
        EXPECT_NE(std::strstr(advisory.text, "30 miles"), nullptr) << advisory.text;
        ASSERT_TRUE(WeatherDeviation_HasPendingPilotChoice(&pilotObj));
    }
};

WeatherSample sample(float precipAlt, float precipGround, float turbulence, float type0, float cover0) {
    WeatherSample s;
    s.precipAlt = precipAlt;
    s.precipGround = precipGround;
    s.turbulenceAlt = turbulence;
    s.cloudType[0] = type0;
    s.coverage[0] = cover0;
    return s;
}

TEST(WeatherSeverity, FormulaAndCellThreshold) {
    struct Case {
        const char* what;
        WeatherSample w;
        float severity;
        bool cell;
    };
    const Case cases[] = {
        {"clear air", sample(0, 0, 0, 0, 0), 0.0f, false},
        {"rain 0.719 at the altitude", sample(0.719f, 0, 0, 0, 0), 0.719f, false},
        {"rain 0.72 at the ground", sample(0, 0.72f, 0, 0, 0), 0.72f, true},
        {"rain 0.2 with full convective cover", sample(0.2f, 0, 0, 3, 1.0f), 1.0f, true},
        {"convective cover alone, 0.92", sample(0, 0, 0, 3, 0.92f), 0.7176f, false},
        {"convective cover alone, 0.93", sample(0, 0, 0, 3, 0.93f), 0.7254f, true},
        {"cover above 1 counts as 1", sample(0, 0, 0, 4, 2.0f), 0.78f, true},
        {"cumulus is not convective", sample(0, 0, 0, 2, 1.0f), 0.0f, false},
        {"light rain under a cumulonimbus adds nothing", sample(0.15f, 0, 0, 3, 0.5f), 0.39f, false},
        {"turbulence 1.62", sample(0, 0, 1.62f, 0, 0), 0.729f, true},
        {"negative turbulence is none", sample(0, 0, -3.0f, 0, 0), 0.0f, false},
    };
    for (const Case& c : cases) {
        const float s = WeatherDeviation_Severity(c.w);
        EXPECT_NEAR(s, c.severity, 1e-4f) << c.what;
        EXPECT_EQ(s >= kWeatherCellSeverity, c.cell) << c.what;
    }
    // The convective cover is the largest among the cumulonimbus layers.
    WeatherSample layers = sample(0, 0, 0, 1, 1.0f);
    layers.cloudType[2] = 3.0f;
    layers.coverage[2] = 1.0f;
    EXPECT_NEAR(WeatherDeviation_Severity(layers), 0.78f, 1e-5f);
}

// The record is read by its fields: precipitation and turbulence at the altitude (bytes 16
// and 28), precipitation at the ground (52) and the cloud layers from byte 376.
TEST(WeatherSeverity, RecordFieldsAreReadWhereTheSimulatorWritesThem) {
    unsigned char record[548] = {};
    auto put = [&](size_t at, float v) { std::memcpy(record + at, &v, sizeof v); };
    put(16, 0.11f);
    put(28, 0.22f);
    put(52, 0.33f);
    put(376, 3.0f);
    put(380, 0.44f);
    put(376 + 16, 1.0f);
    put(380 + 16, 0.55f);
    put(376 + 32, 3.0f);
    put(380 + 32, 0.66f);
    put(20, 9.0f);  // wind direction at the altitude: not read
    const WeatherSample s = WeatherSim_FromRecord(record);
    EXPECT_FLOAT_EQ(s.precipAlt, 0.11f);
    EXPECT_FLOAT_EQ(s.turbulenceAlt, 0.22f);
    EXPECT_FLOAT_EQ(s.precipGround, 0.33f);
    const float types[3] = {3.0f, 1.0f, 3.0f}, covers[3] = {0.44f, 0.55f, 0.66f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(s.cloudType[i], types[i]) << i;
        EXPECT_FLOAT_EQ(s.coverage[i], covers[i]) << i;
    }
}

TEST_F(WeatherDeviationTest, LookAheadFindsCellsFrom12To80NmInsideTheCone) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> plan;
        double stormNm, stormBearing;
        bool found;
        float alongNm;
    };
    const Case cases[] = {
        {"cell at 12 nm", {ahead(12), ahead(112)}, 12, 0, true, 12.0f},
        {"cell at 11.9 nm", {ahead(11.9), ahead(111.9)}, 11.9, 0, false, 0},
        {"cell at 80.1 nm", {ahead(80.1)}, 80.1, 0, false, 0},
        {"cell at 30 nm on the second leg", {ahead(10), ahead(50)}, 30, 0, true, 30.0f},
        {"cell 110 degrees off the heading", {ahead(30, 110)}, 30, 110, true, 30.04f},
        {"cell 120 degrees off the heading", {ahead(30, 120)}, 30, 120, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSimulator(12);
        testsupport::resetFlight();
        cruise(c.plan);
        double lat, lon;
        offset(c.stormBearing, c.stormNm, &lat, &lon);
        storm(lat, lon, 0.5);
        lookAhead();
        const WeatherDeviationState& s = pilotObj.weatherDeviation;
        EXPECT_EQ(s.advisoryGiven, c.found);
        EXPECT_EQ(pipeline.size(), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_NEAR(s.cellDistanceNm, c.alongNm, 0.01f);
            EXPECT_EQ(s.advisoryCount, 1);
            EXPECT_FLOAT_EQ(s.cellRadiusNm, 8.0f);
            EXPECT_TRUE(s.deviationSide == 1 || s.deviationSide == -1);
        }
    }
}

TEST_F(WeatherDeviationTest, GatesKeepTheLookAheadOff) {
    struct Case {
        const char* what;
        std::function<void(pilot&)> change;
        bool advisory;
    };
    const Case cases[] = {
        {"en route on the Center", [](pilot&) {}, true},
        {"tuned elsewhere but the facility is the Center", [](pilot& f) { f.actualFrequency = 118000; }, true},
        {"destination distance unknown", [](pilot& f) { f.distanzaDestinazioneLinear = 0; }, true},
        {"already deviating", [](pilot& f) { f.weatherDeviation.deviating = true; }, false},
        {"an advisory open", [](pilot& f) { f.weatherDeviation.advisoryGiven = true; }, false},
        {"emergency", [](pilot& f) { f.emergencyDeclared = true; }, false},
        {"climbing out", [](pilot& f) { f.flightPhase = FlightPhase::Airborne; }, false},
        {"on the ground", [](pilot& f) { f.onGround = 1; }, false},
        {"top of descent reached", [](pilot& f) { f.todReached = 1; }, false},
        {"cleared to land", [](pilot& f) { f.clearedToLand = 1; }, false},
        {"handed to the tower", [](pilot& f) { f.HandoffTorreComunicato = true; }, false},
        {"a hand-off armed", [](pilot& f) { f.frequenzaObiettivoHandoffOnly = 124000; }, false},
        {"69 nm from the destination", [](pilot& f) { f.distanzaDestinazioneLinear = 69; }, false},
        {"a STAR leg active", [](pilot& f) { f.FlightPlan[0].order = 3; }, false},
        {"active index past the plan", [](pilot& f) { f.actualFlightPlanIndex = 5; }, false},
        {"no Center frequency", [](pilot& f) { f.frequenzaCenter = 0; }, false},
        {"tuned to the approach",
         [](pilot& f) {
             f.actualFrequency = 118000;
             f.actualFrequencyName = "APPROACH";
         },
         false},
        {"quiet period", [](pilot& f) { f.weatherDeviation.quietUntil = 1.0e6f; }, false},
        {"radio busy", [](pilot& f) { f.isRadioBusy = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSimulator(12);
        testsupport::resetFlight();
        cruise({ahead(50), ahead(120)});
        double lat, lon;
        offset(0, 30, &lat, &lon);
        storm(lat, lon, 3.0);
        xpsim::runSeconds(50.0);
        pilotObj.weatherDeviation.lastLookAheadTime = -1000.0f;
        c.change(pilotObj);
        WeatherDeviation_Tick(&pilotObj);
        EXPECT_EQ(pipeline.size(), c.advisory ? 1 : 0);
    }
}

TEST_F(WeatherDeviationTest, LookAheadWaits45SecondsEvenWhenBlocked) {
    cruise({ahead(50), ahead(120)});
    double lat, lon;
    offset(0, 30, &lat, &lon);
    storm(lat, lon, 3.0);
    xpsim::runSeconds(60.0);
    pilotObj.isRadioBusy = 1;
    WeatherDeviation_Tick(&pilotObj);  // stamped, then held by the busy radio
    pilotObj.isRadioBusy = 0;
    xpsim::runSeconds(44.0);
    WeatherDeviation_Tick(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    xpsim::runSeconds(1.5);
    WeatherDeviation_Tick(&pilotObj);
    EXPECT_EQ(pipeline.size(), 1);
}

TEST_F(WeatherDeviationTest, OlderSimulatorsHaveNoLookAheadOrStorm) {
    for (int major : {11, 12}) {
        SCOPED_TRACE(major);
        useSimulator(major);
        if (major == 12) {
            XPLMVersion = 411;  // X-Plane 12.1: reading the weather only
            WeatherSim_Forget();
            EXPECT_TRUE(WeatherSim_CanSample());
            EXPECT_FALSE(WeatherSim_CanInject());
            continue;
        }
        EXPECT_FALSE(WeatherSim_CanSample());
        EXPECT_FALSE(WeatherSim_CanInject());
        testsupport::resetFlight();
        cruise({ahead(50), ahead(120)});
        double lat, lon;
        offset(0, 30, &lat, &lon);
        storm(lat, lon, 3.0);
        lookAhead();
        EXPECT_FALSE(pilotObj.weatherDeviation.advisoryGiven);
        EXPECT_TRUE(pipeline.isEmpty());
    }
}

TEST_F(WeatherDeviationTest, RogerAndNoAnswerBothQuietTheLookAheadFor1200Seconds) {
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "Roger" : "no answer");
        useSimulator(12);
        testsupport::resetFlight();
        advised();
        if (answered) {
            WeatherDeviation_HandleRoger(&pilotObj);
        } else {
            xpsim::runSeconds(119.0);
            WeatherDeviation_Tick(&pilotObj);
            EXPECT_TRUE(pilotObj.weatherDeviation.choicePending) << "still waiting at 119 s";
            EXPECT_EQ(dialogIsOpen, 1) << "the radio box offers the choice";
            xpsim::runSeconds(2.0);
            WeatherDeviation_Tick(&pilotObj);
        }
        const messaggio roger = play();
        EXPECT_TRUE(roger.isPilot);
        EXPECT_STREQ(roger.text, "Roger, weather advisory received");
        EXPECT_FALSE(WeatherDeviation_HasPendingPilotChoice(&pilotObj));
        EXPECT_FALSE(pilotObj.weatherDeviation.advisoryGiven);
        EXPECT_EQ(dialogIsOpen, 0) << "no choice left on offer";
        for (int i = 0; i < 23; ++i) {  // 1150 s
            xpsim::runSeconds(50.0);
            WeatherDeviation_Tick(&pilotObj);
        }
        EXPECT_TRUE(pipeline.isEmpty()) << "no new advisory within 1200 s";
        xpsim::runSeconds(60.0);
        WeatherDeviation_Tick(&pilotObj);
        EXPECT_EQ(pipeline.size(), 1) << "the storm is advised again after the quiet period";
    }
}

TEST_F(WeatherDeviationTest, ApprovedDeviationFliesTheWxWaypointAndResumes) {
    advised();
    WeatherDeviation_Tick(&pilotObj);
    EXPECT_TRUE(pilotObj.weatherDeviation.choiceShown) << "the radio box offers the choice";
    WeatherDeviation_HandleDeviationRequest(&pilotObj);
    EXPECT_FALSE(WeatherDeviation_HasPendingPilotChoice(&pilotObj));
    WeatherDeviation_HandleDeviationRequest(&pilotObj);  // no choice pending any more: nothing
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio request = play();
    EXPECT_STREQ(request.text, "Vorlane one two three, request weather deviation");
    const messaggio approval = pipeline.peekNext();
    ASSERT_TRUE(approval.confirm);
    const char* side = pilotObj.weatherDeviation.deviationSide < 0 ? "left" : "right";
    EXPECT_EQ(std::string(approval.response), std::string("Deviation ") + side +
                                                  " approved, maintain flight level #350#, expect direct #FIX1#, "
                                                  "Vorlane one two three.");
    play();  // read back
    const WeatherDeviationState& s = pilotObj.weatherDeviation;
    ASSERT_TRUE(s.deviating);
    ASSERT_EQ(pilotObj.FlightPlan.size(), 3u);
    EXPECT_EQ(pilotObj.FlightPlan[0].name, "WX02");
    EXPECT_TRUE(pilotObj.FlightPlan[0].forced);
    EXPECT_EQ(pilotObj.FlightPlan[0].flSrc, 9);
    EXPECT_EQ(pilotObj.FlightPlan[1].name, "FIX1");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
    EXPECT_EQ(s.wxFixIndex, 0);
    EXPECT_EQ(s.rejoinIndex, 1);
    EXPECT_STREQ(s.rejoinFixName, "FIX1");
    pipeline.dequeueNext();  // the pilot's readback

    // Passing the weather waypoint onto the fix behind the cell: ATC sends the pilot on.
    SetFlightPlanIndex(&pilotObj, 1, "passed");
    ASSERT_TRUE(s.resumeQueued);
    const messaggio resume = pipeline.peekNext();
    EXPECT_NE(std::strstr(resume.text, "resume own navigation"), nullptr) << resume.text;
    EXPECT_STREQ(resume.response, "Direct #FIX1#, resume own navigation, Vorlane one two three.");
    SetFlightPlanIndex(&pilotObj, 2, "passed");  // moving on meanwhile queues nothing more
    SetFlightPlanIndex(&pilotObj, 1, "back");
    EXPECT_EQ(pipeline.size(), 1);

    // Say again: the call comes again, then the readback ends the deviation.
    pipeline.dequeueNext();  // played, held for the readback
    resume.onSayAgain(&pilotObj);
    ASSERT_EQ(pipeline.size(), 2);
    pipeline.dequeueNext();
    play();
    EXPECT_FALSE(s.deviating);
    EXPECT_TRUE(s.resumed);
    EXPECT_FALSE(pilotObj.FlightPlan[1].forced);
    EXPECT_GT(s.quietUntil, xpsim::simTime() + 1190.0);
}

TEST_F(WeatherDeviationTest, ApprovalSayAgainRepeatsTheApproval) {
    advised();
    WeatherDeviation_HandleDeviationRequest(&pilotObj);
    play();
    const messaggio approval = pipeline.dequeueNext();
    approval.onSayAgain(&pilotObj);
    const messaggio sayAgain = play();
    EXPECT_TRUE(sayAgain.isPilot);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::strstr(pipeline.peekNext().text, "approved"), nullptr) << pipeline.peekNext().text;
    EXPECT_FALSE(pilotObj.weatherDeviation.deviating);
}

// A cell 20 nm ahead with radius 8 and the active fix 50 nm away: turn off 24 nm along the
// track, the waypoint 13 nm to the side.
TEST_F(WeatherDeviationTest, WeatherWaypointGeometryAndRefusals) {
    cruise({ahead(50), ahead(120)});
    WeatherDeviationState& s = pilotObj.weatherDeviation;
    s.cellDistanceNm = 20.0f;
    s.cellRadiusNm = 8.0f;
    s.deviationSide = 1;
    s.advisoryCount = 1;
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
    // East-west measured at the waypoint's latitude, where the offset was laid out.
    auto cosAt = [](double lat) { return std::cos(lat * 3.14159265358979323846 / 180.0); };
    const double north = (s.deviationPointLat - kLat) * 60.0;
    const double east = (s.deviationPointLon - kLon) * 60.0 * cosAt(s.deviationPointLat);
    EXPECT_NEAR(north, 24.0, 0.05);
    EXPECT_NEAR(east, 13.0, 0.05);
    EXPECT_NEAR(s.rejoinLat, ahead(50).first, 1e-4);

    // Left of a fix 12 nm away: the turn-off is held 4 nm short of it (8 nm), the waypoint
    // 13 nm to the left.
    testsupport::resetFlight();
    cruise({ahead(12)});
    s.cellDistanceNm = 20.0f;
    s.deviationSide = -1;
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
    EXPECT_NEAR((s.deviationPointLat - kLat) * 60.0, 8.0, 0.05);
    EXPECT_NEAR((s.deviationPointLon - kLon) * 60.0 * cosAt(s.deviationPointLat), -13.0, 0.05);

    // Refused: the active fix closer than 8 nm, or no valid active fix.
    for (int index : {0, -1, 2}) {
        testsupport::resetFlight();
        cruise({ahead(7.9), ahead(50)});
        pilotObj.actualFlightPlanIndex = index;
        EXPECT_FALSE(WeatherDeviation_InjectWxFix(&pilotObj)) << index;
        EXPECT_EQ(pilotObj.FlightPlan.size(), 2u);
        EXPECT_FALSE(s.deviating);
    }
}

TEST_F(WeatherDeviationTest, WaypointNamesCountAdvisoriesModulo99) {
    const struct {
        int count;
        const char* name;
    } cases[] = {{1, "WX02"}, {2, "WX03"}, {98, "WX99"}, {99, "WX01"}, {100, "WX02"}};
    for (const auto& c : cases) {
        testsupport::resetFlight();
        cruise({ahead(50)});
        pilotObj.weatherDeviation.advisoryCount = c.count;
        ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
        EXPECT_EQ(pilotObj.FlightPlan[0].name, c.name) << c.count;
        EXPECT_STREQ(pilotObj.weatherDeviation.wxFixName, c.name);
    }
}

// A cell on a leg after the one flown: the waypoint goes beside the cell, before the fix
// that ends that leg, and the pilot is to expect that fix; the active fix stays the one
// flown to.
TEST_F(WeatherDeviationTest, ACellOnALaterLegPutsTheWaypointBesideIt) {
    // North to FIX1 and FIX2, then east to FIX3; the cell 20 nm along the leg FIX2-FIX3.
    cruise({ahead(20), ahead(40), at(40, 60)});
    const std::pair<double, double> cell = at(40, 20);
    storm(cell.first, cell.second, 3.0);
    lookAhead();
    const WeatherDeviationState& s = pilotObj.weatherDeviation;
    ASSERT_TRUE(s.advisoryGiven);
    EXPECT_NEAR(s.cellDistanceNm, 60.0f, 0.5f);  // flat-earth measures differ a little this far north
    play();
    WeatherDeviation_HandleDeviationRequest(&pilotObj);
    play();
    const messaggio approval = pipeline.peekNext();
    EXPECT_NE(std::strstr(approval.response, "expect direct #FIX3#"), nullptr) << approval.response;
    play();  // read back
    ASSERT_TRUE(s.deviating);
    ASSERT_EQ(pilotObj.FlightPlan.size(), 4u);
    EXPECT_EQ(pilotObj.FlightPlan[0].name, "FIX1");
    EXPECT_EQ(pilotObj.FlightPlan[1].name, "FIX2");
    EXPECT_EQ(pilotObj.FlightPlan[2].name, "WX02");
    EXPECT_EQ(pilotObj.FlightPlan[3].name, "FIX3");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0) << "still flying to FIX1";
    EXPECT_EQ(s.wxFixIndex, 2);
    EXPECT_EQ(s.rejoinIndex, 3);
    EXPECT_STREQ(s.rejoinFixName, "FIX3");
    // Turned off 24 nm along the eastbound leg, 13 nm to the side (left is north).
    auto cosAt = [](double lat) { return std::cos(lat * 3.14159265358979323846 / 180.0); };
    EXPECT_NEAR((s.deviationPointLat - kLat) * 60.0, 40.0 - 13.0 * s.deviationSide, 0.5);
    EXPECT_NEAR((s.deviationPointLon - kLon) * 60.0 * cosAt(s.deviationPointLat), 24.0, 0.5);

    // Passing FIX1 and FIX2 on the way to it ends nothing.
    pipeline.clear();
    SetFlightPlanIndex(&pilotObj, 1, "passed");
    SetFlightPlanIndex(&pilotObj, 2, "passed");
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_TRUE(s.deviating);
}

// The weather waypoint is an entry of the simulator's FMS plan, before the fix behind the
// cell, since the FMS flies its entries and nothing else: flown to at once when the cell is
// on the leg flown, after the fixes before it otherwise. The resume readback takes it out
// again: the FMS holds the plan as programmed and flies to the fix behind the cell.
TEST_F(WeatherDeviationTest, TheWeatherWaypointIsAnFmsEntryUntilTheResume) {
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> fixes;
        std::pair<double, double> cell;
        int wxPlanIndex;
        int destinationWithWaypoint;  // the FMS entry flown to once the waypoint is in
    } cases[] = {
        {"the cell on the leg flown", {ahead(50), ahead(120)}, ahead(30), 0, 1},
        {"the cell on a later leg", {ahead(20), ahead(40), at(40, 60)}, at(40, 20), 2, 1},
    };
    const auto idents = testsupport::fmsIdents;
    enableFmcProgramming = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        pipeline.clear();
        enableFmcProgramming = true;
        cruise(c.fixes);
        pilotObj.depICAO = "KDEP";  // neither airport is in the navigation data: no airport entries
        pilotObj.arrICAO = "KARR";
        ProgramFMS(&pilotObj);
        const std::vector<std::string> programmed = idents();
        ASSERT_EQ(programmed.size(), c.fixes.size() + 1);
        storm(c.cell.first, c.cell.second, 3.0);
        lookAhead();
        play();  // the advisory
        WeatherDeviation_HandleDeviationRequest(&pilotObj);
        play();  // the request
        play();  // the approval, read back
        const WeatherDeviationState& s = pilotObj.weatherDeviation;
        ASSERT_TRUE(s.deviating);
        ASSERT_EQ(s.wxFixIndex, c.wxPlanIndex);

        const int wxEntry = c.wxPlanIndex + 1;
        ASSERT_EQ(XPLMCountFMSEntries(), static_cast<int>(programmed.size()) + 1);
        XPLMNavType type = xplm_Nav_Unknown;
        float lat = 0.0f, lon = 0.0f;
        XPLMGetFMSEntryInfo(wxEntry, &type, nullptr, nullptr, nullptr, &lat, &lon);
        EXPECT_EQ(type, xplm_Nav_LatLon);
        EXPECT_NEAR(lat, s.deviationPointLat, 1e-4);
        EXPECT_NEAR(lon, s.deviationPointLon, 1e-4);
        std::vector<std::string> withWaypoint = idents();
        withWaypoint.erase(withWaypoint.begin() + wxEntry);
        EXPECT_EQ(withWaypoint, programmed) << "the other entries as programmed";
        EXPECT_EQ(XPLMGetDestinationFMSEntry(), c.destinationWithWaypoint);
        EXPECT_EQ(XPLMGetDisplayedFMSEntry(), c.destinationWithWaypoint);

        // Past the waypoint the plan and the FMS move on to the fix behind the cell, and the
        // resume call's readback takes the waypoint out of the FMS.
        pipeline.clear();
        const int rejoin = c.wxPlanIndex + 1;
        SetFlightPlanIndex(&pilotObj, rejoin, "passed");
        XPLMSetDestinationFMSEntry(rejoin + 1);
        ASSERT_TRUE(s.resumeQueued);
        play();  // the resume call, read back
        EXPECT_TRUE(s.resumed);
        EXPECT_EQ(idents(), programmed);
        EXPECT_EQ(XPLMGetDestinationFMSEntry(), rejoin) << "the fix behind the cell";
        EXPECT_EQ(XPLMGetDisplayedFMSEntry(), rejoin);
    }
}

// The aircraft is done with the weather waypoint once out of the cell and past the cell or
// the waypoint along the route through the cell, wherever it flew; only while the waypoint
// is the active fix.
TEST_F(WeatherDeviationTest, TheWaypointIsClearedOnceOutOfTheCellAndPastIt) {
    cruise({ahead(50), ahead(120)});
    WeatherDeviationState& s = pilotObj.weatherDeviation;
    const std::pair<double, double> cell = ahead(20);
    s.cellLat = cell.first;
    s.cellLon = cell.second;
    s.cellDistanceNm = 20.0f;
    s.deviationSide = 1;
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));  // beside the cell: 24 nm north, 13 east
    const struct {
        const char* what;
        double north, east;
        bool cleared;
    } cases[] = {
        {"short of the cell", 10, 0, false},
        {"inside it, past its centre", 22, 0, false},
        {"past the waypoint, still inside the cell", 26, 0, false},
        {"through the cell on the route", 28.5, 0, true},
        {"short of the cell on the waypoint's side", 15, 13, false},
        {"flying the deviation, past the cell", 21, 13, true},
        {"round the other side, past the cell", 21, -9, true},
    };
    for (const auto& c : cases) {
        moveTo(c.north, c.east);
        EXPECT_EQ(WeatherDeviation_WaypointCleared(&pilotObj), c.cleared) << c.what;
    }
    moveTo(40, 0);
    pilotObj.actualFlightPlanIndex = 1;
    EXPECT_FALSE(WeatherDeviation_WaypointCleared(&pilotObj)) << "not the active fix";
}

// However the plan moves past the weather waypoint, the deviation ends with the resume
// call, towards the fix the plan moved to; a plan rebuilt without the waypoint waits until
// the aircraft is clear of the cell.
TEST_F(WeatherDeviationTest, EveryDeviationEndsWithTheResumeCall) {
    cruise({ahead(50), ahead(120), ahead(200)});
    pilotObj.weatherDeviation.advisoryGiven = true;
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
    SetFlightPlanIndex(&pilotObj, 2, "direct-to");
    const WeatherDeviationState& s = pilotObj.weatherDeviation;
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_STREQ(pipeline.peekNext().response, "Direct #FIX2#, resume own navigation, Vorlane one two three.");
    EXPECT_TRUE(s.resumeQueued);
    play();
    play();  // the readback
    EXPECT_FALSE(s.deviating);
    EXPECT_FALSE(s.advisoryGiven);

    // The arrival built meanwhile, its plan without the waypoint.
    testsupport::resetFlight();
    pipeline.clear();
    cruise({ahead(50), ahead(120)});
    WeatherDeviationState& t = pilotObj.weatherDeviation;
    const std::pair<double, double> cell = ahead(20);
    t.cellLat = cell.first;
    t.cellLon = cell.second;
    t.cellDistanceNm = 20.0f;
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
    pilotObj.FlightPlan.erase(pilotObj.FlightPlan.begin());
    pilotObj.FlightPlan[0].name = "ARR1";
    WeatherDeviation_Tick(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "short of the cell";
    moveTo(29, 0);
    WeatherDeviation_Tick(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_STREQ(pipeline.peekNext().response, "Direct #ARR1#, resume own navigation, Vorlane one two three.");
}

// A step climb while deviating changes the level, not the active fix: no resume call.
TEST_F(WeatherDeviationTest, StepClimbWhileDeviatingQueuesNoResume) {
    cruise({ahead(50), ahead(120)});
    ASSERT_TRUE(WeatherDeviation_InjectWxFix(&pilotObj));
    pilotObj.clearedFL = 370;
    for (int i = 0; i < 10; ++i) {
        pilotObj.alt += 200.0f;
        xpsim::runSeconds(50.0);
        WeatherDeviation_Tick(&pilotObj);
    }
    SetFlightPlanIndex(&pilotObj, 0, "step climb");
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_TRUE(pilotObj.weatherDeviation.deviating);
    EXPECT_FALSE(pilotObj.weatherDeviation.resumeQueued);
}

// The developer storm: injected into the simulator's weather only where the simulator can
// also erase it, advised like a cell found ahead, and erased at reset; the changes are made
// by the weather-changes flight loop (WeatherDeviation_ApplyWeatherChanges), the only place
// the simulator takes them, so at stop, after which no flight loop runs, the cell is left.
TEST_F(WeatherDeviationTest, DeveloperStormIsInjectedOnlyWhereItCanBeErased) {
    for (int xplm : {420, 411}) {
        SCOPED_TRACE(xplm);
        useSimulator(12);
        XPLMVersion = xplm;
        WeatherSim_Forget();
        testsupport::resetFlight();
        developerDEBUG = true;
        cruise({ahead(50), ahead(120)});
        WeatherDeviation_DeveloperCreateStormAhead(&pilotObj, 30.0f);
        const WeatherDeviationState& s = pilotObj.weatherDeviation;
        ASSERT_TRUE(s.stormTest);
        EXPECT_NEAR((s.stormLat - kLat) * 60.0, 30.0, 0.05);
        xpsim::runSeconds(50.0);
        WeatherDeviation_Tick(&pilotObj);
        EXPECT_EQ(s.cellInjected, xplm == 420);
        WeatherDeviation_ApplyWeatherChanges();
        WeatherSample w;
        ASSERT_TRUE(WeatherSim_Sample(s.stormLat, s.stormLon, 35000 * 0.3048, &w));
        EXPECT_EQ(WeatherDeviation_Severity(w) >= kWeatherCellSeverity, xplm == 420) << "the cell in the weather";
        EXPECT_TRUE(s.advisoryGiven) << "advised, injected or not";
        EXPECT_EQ(pipeline.size(), 1);
        const double lat = s.stormLat, lon = s.stormLon;
        if (xplm == 420) {
            WeatherDeviation_Stop(&pilotObj);
            EXPECT_FALSE(s.cellInjected);
            ASSERT_TRUE(WeatherSim_Sample(lat, lon, 35000 * 0.3048, &w));
            EXPECT_GE(WeatherDeviation_Severity(w), kWeatherCellSeverity) << "no weather change at stop";
            pilotObj.weatherDeviation.injectPending = true;  // once more, for the reset
            WeatherDeviation_Tick(&pilotObj);
            ASSERT_TRUE(s.cellInjected);
            WeatherDeviation_ApplyWeatherChanges();
        }
        WeatherDeviation_ResetState(&pilotObj);
        EXPECT_FALSE(s.cellInjected);
        WeatherDeviation_ApplyWeatherChanges();
        ASSERT_TRUE(WeatherSim_Sample(lat, lon, 35000 * 0.3048, &w));
        EXPECT_LT(WeatherDeviation_Severity(w), 0.01f) << "nothing left after the reset";
        developerDEBUG = false;
    }
}

TEST_F(WeatherDeviationTest, ResetReturnsToIdle) {
    advised();
    WeatherDeviation_ResetState(&pilotObj);
    const WeatherDeviationState& s = pilotObj.weatherDeviation;
    EXPECT_FALSE(s.advisoryGiven || s.choicePending || s.deviating);
    EXPECT_EQ(s.advisoryCount, 0);
    EXPECT_EQ(s.wxFixIndex, -1);
    EXPECT_EQ(s.rejoinIndex, -1);
    EXPECT_FLOAT_EQ(s.cellRadiusNm, 8.0f);
}

}  // namespace

}  // namespace file_WeatherDeviationTest
