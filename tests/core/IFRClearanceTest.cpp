// The IFR clearance exchange in process: the initial and expect levels from the SID
// restrictions, the FL30 floor and the terrain raise, the clearance and readback templates
// with their markup, the squawk a request assigns, the terrain scan behind the terrain-safe
// level, the confirmations and the granted step, on the ground and in the air.
#include "FreshFlight.h"

#include "airport/RouteTerrain.h"
#include "atc/ATCFlowState.h"
#include "atc/IFRClearance.h"
#include "base/AircraftProfile.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/TextUtils.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "windows/RadioBoxActions.h"
#include "xpsim/Host.h"

#include "XPLMDataAccess.h"

#include <cmath>
#include <string>
#include <vector>

namespace file_IFRClearanceTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Drives the clearance code directly, without a started plugin: a test sets fields on the global
// pilotObj and the tuned frequency, calls one step of the exchange, then reads the message left in
// the pipeline. Messages chain through their completion callbacks: request 20, clearance 30,
// readback 50 and confirmation 60, so a later one exists only once the earlier one has been
// completed. The wording parts computed with the initial level are held in ifrClearanceKept and
// read again by the text builders. Because this state is global, the fixture resets it before and
// after a test, and the table-driven loops reset what the previous case left behind.
constexpr double kFeetPerMetre = 3.28084;

// A plan row in short form. The order field is the leg kind: 1 for a SID leg, 2 for an enroute
// one. Levels are in hundreds of feet and the speed is in knots. The initial level is taken from
// fl, while the expect part is taken from rest, so a row can carry one without the other.
struct Fix {
    const char* name;
    int order;
    int fl;
    int rest;
    int spd;
};

// Replaces the plan with fixes due north of one another, 0.2 degrees or 12 nm apart, the first one
// already 12 nm beyond lat0. A level restriction is entered as '+' and a speed as '-'. A zero gets
// no sign, so it counts as no restriction.
void setPlan(const std::vector<Fix>& fixes, float lat0 = 47.0f) {
    pilotObj.FlightPlan.clear();
    float lat = lat0;
    for (const Fix& f : fixes) {
        lat += 0.2f;
        pilotObj.AddToFlightPlan(lat, -122.0f, f.name, f.order, 512, f.fl, f.rest, f.rest ? '+' : 0, f.spd,
                                 f.spd ? '-' : 0);
    }
}

class IFRClearanceTest : public FreshFlightTest {
protected:
    // Sets the baseline the tests vary: an aircraft on the ground with one SID in the list, filed
    // and looked for, and 2345 assigned. The base class runs first, since the values here have to
    // stand on top of a fresh flight.
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        ifrClearanceKept = IFRClearanceKept();
        lookForSID = 1;
        // The expected texts lie on both sides of this level: 120 is spoken as 12000 feet, 240 as
        // flight level #240#.
        transLevelFLDep = 180;
        // With the check off, the terrain cannot raise a level, so the level tests see the SID and
        // cruise rules alone. TerrainSafeLevelTest turns it on again after this setup.
        checkGroundElevation = false;
        isSpeechActivated = false;
        CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
        pilotObj.arrFullName = "Portland";
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16L");
        pilotObj.AddSid("SUMMA2", "SUMMA2", 47.0f, -122.0f, false);
        pilotObj.numeroDiSidTrovate = 1;
        pilotObj.sidFiled = true;
        pilotObj.squawk = 2345;
        pilotObj.onGround = 1;
        pilotObj.clearanceRequestedOnGround = 1;
        // The handles the exchange reads, found in this test's host.
        squawkCode = XPLMFindDataRef("sim/cockpit/radios/transponder_code");
        oraSimulata = XPLMFindDataRef("sim/time/local_time_sec");
    }
    // Undoes the globals in the same way as the setup, so queued messages and their callbacks do
    // not reach the next test. The dataref handles were found in this test's host and are dropped
    // before the base class tears down.
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        ifrClearanceKept = IFRClearanceKept();
        lookForSID = 0;
        squawkCode = oraSimulata = nullptr;
        FreshFlightTest::TearDown();
    }

    // Takes the next queued message and runs its completion, as the play-out and the
    // user's readback would.
    static messaggio playNext() {
        // The message is taken off the queue before its callback runs, because the callback may
        // queue the next one of the exchange. A message without a callback is simply returned.
        messaggio m = pipeline.dequeueNext();
        if (m.onProcessed) m.onProcessed(&pilotObj);
        return m;
    }
};

}  // namespace

// Each row gives a plan and its levels, and the four results of one call: the returned initial
// level and the three texts it leaves in ifrClearanceKept.
TEST_F(IFRClearanceTest, InitialAndExpectLevelsFromTheSidRestrictions) {
    struct Case {
        const char* what;
        std::vector<Fix> plan;
        bool sid;
        int plannedFL, clearedFL;
        int initial;
        const char* expect;
        const char* speed;
        const char* fix;
    };
    // In the first row LACRE gives the initial level 60, and the restrictions 60, 80 and 120 rise
    // while staying below cruise 240, so the pilot is told to expect 12000 feet at SUMMA. With 60,
    // 50, 70 the 50 is passed over and 70 is the last step. With 60 and 300 against cruise 240,
    // the 300 drops out, one level remains, and cruise itself is expected.
    const Case cases[] = {
        {"increasing chain below cruise: the last of it",
         {{"LACRE", 1, 60, 60, 0}, {"BLAKO", 1, 0, 80, 0}, {"SUMMA", 1, 0, 120, 0}, {"ZUVEN", 2, 0, 0, 0}},
         true,
         240,
         0,
         60,
         "12000 feet at #SUMMA#",
         "",
         "SUMMA"},
        {"one restriction: cruise at the last SID fix",
         {{"LACRE", 1, 50, 50, 0}, {"SUMMA", 1, 0, 0, 0}, {"ZUVEN", 2, 0, 0, 0}},
         true,
         240,
         0,
         50,
         "flight level #240# at #SUMMA#",
         "",
         "SUMMA"},
        {"a lower restriction does not break the chain",
         {{"LACRE", 1, 60, 60, 0}, {"BLAKO", 1, 0, 50, 0}, {"SUMMA", 1, 0, 70, 0}},
         true,
         240,
         0,
         60,
         "7000 feet at #SUMMA#",
         "",
         "SUMMA"},
        {"restrictions above cruise: cruise at the last SID fix",
         {{"LACRE", 1, 60, 60, 0}, {"SUMMA", 1, 0, 300, 0}},
         true,
         240,
         0,
         60,
         "flight level #240# at #SUMMA#",
         "",
         "SUMMA"},
        {"first level above cruise: cruise, no expect",
         {{"LACRE", 1, 150, 150, 0}, {"SUMMA", 1, 0, 200, 0}},
         true,
         100,
         0,
         100,
         "",
         "",
         "SUMMA"},
        {"first speed restriction of the SID",
         {{"LACRE", 1, 60, 60, 250}, {"BLAKO", 1, 0, 80, 210}, {"ZUVEN", 2, 0, 0, 0}},
         true,
         240,
         0,
         60,
         "8000 feet at #BLAKO#",
         "250 knots",
         "BLAKO"},
        {"SID without restrictions: first level below cruise",
         {{"LACRE", 1, 50, 0, 0}, {"SUMMA", 1, 0, 0, 0}},
         true,
         240,
         0,
         50,
         "",
         "",
         "SUMMA"},
        {"initial level 0 falls back to the cleared level",
         {{"LACRE", 1, 0, 50, 0}, {"SUMMA", 1, 0, 80, 0}},
         true,
         240,
         70,
         70,
         "8000 feet at #SUMMA#",
         "",
         "SUMMA"},
        {"plan not beginning with the SID: nothing collected",
         {{"ZUVEN", 2, 0, 0, 0}, {"LACRE", 1, 0, 80, 0}},
         true,
         240,
         70,
         70,
         "",
         "",
         "ZUVEN"},
        {"no SID, low cruise: cruise", {{"ZUVEN", 2, 0, 0, 0}}, false, 80, 0, 80, "", "", ""},
        {"no SID, high cruise: the cleared level", {{"ZUVEN", 2, 0, 0, 0}}, false, 240, 70, 70, "", "", ""},
        {"no SID, empty plan: cruise", {}, false, 240, 70, 240, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Many rows expect empty texts. Without this reset a text left by the previous row could
        // make such a row fail, or hide that a call did not write one.
        ifrClearanceKept = IFRClearanceKept();
        setPlan(c.plan);
        pilotObj.plannedFL = c.plannedFL;
        pilotObj.clearedFL = c.clearedFL;
        // This call has to come before the checks on ifrClearanceKept: it returns the level and
        // fills in the expect text, speed text and fix on the way.
        EXPECT_EQ(IFRClearance_InitialLevel(&pilotObj, c.sid), c.initial);
        EXPECT_STREQ(ifrClearanceKept.expectText, c.expect);
        EXPECT_STREQ(ifrClearanceKept.speedText, c.speed);
        EXPECT_STREQ(ifrClearanceKept.expectFix, c.fix);
    }
}

// Starts from a valid SID and breaks one condition at a time, restoring it before the next, so a
// failure points to a single condition. With one SID in the list, index 0 is the only valid one; 1
// and -1 are just outside.
TEST_F(IFRClearanceTest, ASidCountsOnlyWhenLookedForFiledAndSelectedWithinTheList) {
    EXPECT_TRUE(IFRClearance_HasSid(&pilotObj));
    pilotObj.selectedSID = 1;
    EXPECT_FALSE(IFRClearance_HasSid(&pilotObj)) << "index beyond the list";
    pilotObj.selectedSID = -1;
    EXPECT_FALSE(IFRClearance_HasSid(&pilotObj));
    pilotObj.selectedSID = 0;
    pilotObj.sidFiled = false;
    EXPECT_FALSE(IFRClearance_HasSid(&pilotObj));
    pilotObj.sidFiled = true;
    lookForSID = 0;
    EXPECT_FALSE(IFRClearance_HasSid(&pilotObj));
}

// Compares whole sentences, so the word order, the punctuation and the # and * marks are part of
// what is checked. A change to a template has to be made here as well.
TEST_F(IFRClearanceTest, ClearanceAndReadbackTemplatesWithTheirMarkup) {
    // The greeting depends on the simulated local time, so the expected word is worked out with
    // the same function instead of being fixed to one time of day.
    const std::string day = Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata));
    pilotObj.clearedFL = 60;
    pilotObj.departureAirport.departureFrequency = 124600;
    actualFrequency = 128000;
    // Left set for the whole test, which shows where the prefix is left out: in variant 0, in the
    // forms with a greeting, and in variant 3 without a SID.
    pilotObj.isRunwayChange = true;
    CopyText(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText, "flight level #240# at #SUMMA#");
    CopyText(ifrClearanceKept.speedText, sizeof ifrClearanceKept.speedText, "250 knots");
    CopyText(ifrClearanceKept.expectFix, sizeof ifrClearanceKept.expectFix, "BLAKO");

    struct Case {
        bool sid;
        int variant;
        bool greeting, expect, speed;
        std::string text;
    };
    const std::string dep = "Departure frequency on #124.600#. ";
    const std::string chg = "runway change approved, ";
    // The flags say which parts are available, not which are spoken. Variant 0 drops the speed
    // even when there is one, and variant 2 gives the speed only together with an expect part.
    // Variants 2 and 3 name the departure frequency, and variant 3 with a SID asks to verify the
    // information only when there is no greeting.
    const Case cases[] = {
        {true, 0, true, true, true,
         "N738VL, good " + day +
             ", cleared to Portland via #SUMMA2#, runway *16L* departure. Initial altitude 6000 feet, expect flight "
             "level #240# at #SUMMA#. squawk #2345#."},
        {true, 0, false, false, false,
         "N738VL, cleared to Portland via #SUMMA2#, runway *16L* departure. Initial altitude 6000 feet. squawk "
         "#2345#."},
        {true, 1, false, true, false,
         "N738VL, " + chg +
             "cleared to Portland via the #SUMMA2# departure. Runway *16L*. Maintain 6000 feet, expect flight level "
             "#240# at #SUMMA#. squawk #2345#."},
        {true, 2, false, true, true,
         "N738VL, " + chg +
             "cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and maintain 6000 feet, and 250 "
             "knots until #BLAKO#. Expect flight level #240# at #SUMMA#. " +
             dep + "squawk #2345#."},
        {true, 2, false, false, true,
         "N738VL, " + chg +
             "cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and maintain 6000 feet. " + dep +
             "squawk #2345#."},
        {true, 3, true, true, true,
         "N738VL, good " + day +
             ", cleared to Portland via #SUMMA2# departure. Runway *16L*. Maintain 6000 feet, speed 250 knots until "
             "#BLAKO#, expect flight level #240# at #SUMMA#. " +
             dep + "squawk #2345#."},
        {true, 3, false, false, false,
         "N738VL, " + chg + "cleared to Portland via the #SUMMA2# departure. Runway *16L*. Maintain 6000 feet. " + dep +
             "squawk #2345#. Verify information, please."},
        {true, 3, false, true, false,
         "N738VL, " + chg +
             "cleared to Portland via the #SUMMA2# departure. Runway *16L*. Maintain 6000 feet, expect flight level "
             "#240# at #SUMMA#. " +
             dep + "squawk #2345#. Verify information, please."},
        {false, 0, true, false, false,
         "N738VL, good " + day +
             ", cleared to Portland as filed, runway *16L* departure. Initial altitude 6000 feet. squawk #2345#."},
        {false, 1, false, false, false,
         "N738VL, " + chg + "cleared to Portland. Runway *16L* departure. Maintain 6000 feet. squawk #2345#."},
        {false, 3, false, false, false,
         "N738VL, cleared to Portland as filed, runway *16L* departure. Maintain 6000 feet. " + dep + "squawk #2345#."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ifrClearanceKept.expectText[0] = c.expect ? 'f' : '\0';
        if (c.expect)
            CopyText(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText, "flight level #240# at #SUMMA#");
        // The texts outlive a row, so the speed is emptied first; otherwise 250 knots would carry
        // over into rows that expect none.
        ifrClearanceKept.speedText[0] = '\0';
        if (c.speed) CopyText(ifrClearanceKept.speedText, sizeof ifrClearanceKept.speedText, "250 knots");
        EXPECT_EQ(IFRClearance_ClearanceText(&pilotObj, c.sid, c.variant, c.greeting), c.text);
    }

    // Tuned to the departure frequency already: the clearance leaves it out, the readback
    // still names it.
    actualFrequency = 124600;
    ifrClearanceKept.speedText[0] = '\0';
    CopyText(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText, "flight level #240# at #SUMMA#");
    EXPECT_EQ(IFRClearance_ClearanceText(&pilotObj, true, 2, false),
              "N738VL, " + chg +
                  "cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and maintain 6000 feet. "
                  "Expect flight level #240# at #SUMMA#. squawk #2345#.");
    struct Readback {
        bool sid;
        int variant;
        bool expect;
        std::string text;
    };
    // The callsign closes the readback, where the clearance opens with it. Variant 2 names the
    // departure frequency only with a SID, while variant 3 names it either way.
    const Readback readbacks[] = {
        {true, 0, true,
         "Cleared to Portland via #SUMMA2#, runway *16L* departure. Initial altitude 6000 feet, expect flight level "
         "#240# at #SUMMA#. squawk #2345#, N738VL."},
        {true, 1, false,
         "Cleared to Portland, #SUMMA2# departure runway *16L*. Maintain 6000 feet. squawk #2345#. N738VL."},
        {true, 2, true,
         "Copy, cleared to Portland via #SUMMA2#, runway *16L*. 6000 feet, expect flight level #240# at #SUMMA#. "
         "Departure on #124.600#. squawk #2345#. N738VL."},
        {true, 3, false,
         "Cleared Portland, #SUMMA2#, runway *16L*. 6000 feet. Departure on #124.600#. squawking #2345#. N738VL."},
        {false, 2, false, "Cleared to Portland as filed, runway *16L*. 6000 feet initial. squawk #2345#. N738VL."},
        {false, 3, false,
         "Cleared Portland, runway *16L* departure. 6000 feet. Departure on #124.600#. squawking #2345#. N738VL."},
    };
    for (const Readback& r : readbacks) {
        SCOPED_TRACE(r.text);
        if (r.expect)
            CopyText(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText, "flight level #240# at #SUMMA#");
        else
            ifrClearanceKept.expectText[0] = '\0';
        EXPECT_EQ(IFRClearance_ReadbackText(&pilotObj, r.sid, r.variant), r.text);
    }
}

// The draw is written in octal behind a leading 2, so the result has only digits a transponder can
// show. An existing code is kept if its digits are octal; 0 and codes containing an 8 or 9 count
// as unset.
TEST_F(IFRClearanceTest, SquawkOfOctalDigitsReplacesOnlyAnUnsetCode) {
    struct Case {
        int current, draw, expected;
    };
    // 83 is 123 in octal and gives 2123, 8 is 10 and gives 2010, and 511 is 777 and gives 2777.
    // 2902 is replaced because of its 9, whereas 1200 is kept although it does not start with 2.
    const Case cases[] = {{0, 0, 2000},     {0, 511, 2777},    {0, 8, 2010},
                          {2902, 83, 2123}, {1200, 300, 1200}, {2000, 5, 2000}};
    for (const Case& c : cases) EXPECT_EQ(IFRClearance_AssignSquawk(c.current, c.draw), c.expected) << c.current;
    // Goes through the full range of draws. The range check alone would let 2080 pass, so the
    // inner loop also tests each decimal digit.
    for (int draw = 0; draw < 512; ++draw) {
        const int code = IFRClearance_AssignSquawk(0, draw);
        ASSERT_GE(code, 2000);
        ASSERT_LE(code, 2777);
        for (int n = code; n > 0; n /= 10) ASSERT_LE(n % 10, 7) << code;
    }
}

// ---- the terrain scan -------------------------------------------------------------------

class TerrainSafeLevelTest : public IFRClearanceTest {
protected:
    // The base setup switches the terrain check off, so it has to run before the check is switched
    // on here. Aircraft and departure runway share the point from which setPlan lays out its
    // fixes, so the scan starts where the plan does.
    void SetUp() override {
        IFRClearanceTest::SetUp();
        checkGroundElevation = true;
        pilotObj.category = MEDIUM;
        pilotObj.lat = 47.0;
        pilotObj.lon = -122.0;
        pilotObj.RunwayDeparture.lat = 47.0f;
        pilotObj.RunwayDeparture.lon = -122.0f;
        // The simulator loads the scenery round the aircraft only.
        xpsim::placeAircraft(47.0, -122.0, 0.0, 0.0, true);
    }
    // The host takes terrain heights in metres, while the tests and the scan results are in feet.
    static void flatFeet(double feet) { xpsim::setTerrainFlat(feet / kFeetPerMetre); }
};

TEST_F(TerrainSafeLevelTest, HighestTerrainPlusTheCategoryMarginRoundedUpToFive) {
    setPlan({{"LACRE", 1, 60, 60, 0}, {"ZUVEN", 2, 0, 0, 0}});
    struct Case {
        double feet;
        int category;
        int safeFL;
        bool mountainous;
    };
    // The .3 keeps the conversion to metres and back from falling just under the whole foot:
    // 5000.3 must read as 5000 and 5001.3 as 5001, since the two rows stand on either side of the
    // mountainous threshold. That single foot raises the margin from 2000 to 2500 and the level
    // from 70 to 80.
    const Case cases[] = {
        {4321.3, MEDIUM, 65, false},  // 4321 + 2000 -> 64 -> 65
        {5000.3, MEDIUM, 70, false},  // at the threshold: not mountainous
        {5001.3, MEDIUM, 80, true},   // 5001 + 2500 -> 76 -> 80
        {100.3, LIGHT, 20, false},    // 100 + 1500 -> 16 -> 20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        flatFeet(c.feet);
        pilotObj.category = c.category;
        RouteTerrain::TerrainScanResult r;
        EXPECT_TRUE(RouteTerrain::ScanTerrainRoute(&pilotObj, true, &r));
        EXPECT_EQ(r.safeFL, c.safeFL);
        EXPECT_EQ(r.mountainous, c.mountainous);
        EXPECT_EQ(RouteTerrain::TerrainSafeFL(&pilotObj, true), c.safeFL);
        // The level is also kept on the pilot, in feet: 65 becomes 6500.
        EXPECT_EQ(pilotObj.terrainSafeAltitudeFt, c.safeFL * 100.0);
        EXPECT_EQ(pilotObj.terrainIsMountainous, c.mountainous);
    }
}

// Runs both scan modes over the same ground. The ridge begins about 40 nm from the runway, beyond
// the 35 nm of the look ahead but well inside the 90 nm of the route.
TEST_F(TerrainSafeLevelTest, AlongTheRouteReachesFartherThanAhead) {
    // A ridge 45 nm north of the runway, on the enroute leg; low ground elsewhere.
    xpsim::setTerrainHeightField(
        [](double lat, double) { return (std::fabs(lat - 47.75) < 0.08 ? 9000.3 : 1000.3) / kFeetPerMetre; });
    pilotObj.FlightPlan.clear();
    // The legs end 30, 90 and 114 nm from the runway. The ridge at 45 nm therefore lies on the
    // second leg, which is reported under the fix it leads to, ZUVEN.
    pilotObj.AddToFlightPlan(47.5f, -122.0f, "LACRE", kLegSid, 512, 60, 60, '+', 0, 0);
    pilotObj.AddToFlightPlan(48.5f, -122.0f, "ZUVEN", kLegEnroute, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(48.9f, -122.0f, "APPRX", kLegApproach, 512, 0, 0, 0, 0, 0);

    RouteTerrain::TerrainScanResult route, ahead;
    ASSERT_TRUE(RouteTerrain::ScanTerrainRoute(&pilotObj, true, &route));
    EXPECT_EQ(route.maxTerrainFt, 9000);
    EXPECT_EQ(std::string(route.maxAt).rfind("ZUVEN@", 0), 0u) << route.maxAt;
    EXPECT_EQ(route.safeFL, 115);  // mountainous: 9000 + 2500
    EXPECT_NEAR(route.scannedNm, 90.0f, 1.0f) << "the scan ends before the approach leg";
    ASSERT_TRUE(RouteTerrain::ScanTerrainRoute(&pilotObj, false, &ahead));
    EXPECT_EQ(ahead.maxTerrainFt, 1000);
    EXPECT_NEAR(ahead.scannedNm, 35.0f, 0.01f);
    // Low ground only: 1000 plus the medium category's 2000 gives 3000 feet, so the same flight
    // gets 30 here against 115 along the route.
    EXPECT_EQ(ahead.safeFL, 30);
}

TEST_F(TerrainSafeLevelTest, NothingWithTheSettingOffOrNoRouteToScan) {
    flatFeet(3000.3);
    setPlan({{"LACRE", 1, 60, 60, 0}});
    // The terrain and plan would give a level, so the 0 comes from the setting alone.
    checkGroundElevation = false;
    EXPECT_EQ(RouteTerrain::TerrainSafeFL(&pilotObj, true), 0);
    checkGroundElevation = true;
    pilotObj.FlightPlan.clear();
    pilotObj.alt = 3000.0f;
    EXPECT_EQ(RouteTerrain::TerrainSafeFL(&pilotObj, true), 0) << "the ground under the aircraft alone";
    pilotObj.alt = 0.0f;
    // With the plan still empty, a known arrival runway is enough: the scan then takes the
    // straight line to it and labels it direct-arrival.
    pilotObj.RunwayArrival.lat = 47.5f;
    pilotObj.RunwayArrival.lon = -122.0f;
    RouteTerrain::TerrainScanResult r;
    EXPECT_TRUE(RouteTerrain::ScanTerrainRoute(&pilotObj, true, &r));
    EXPECT_EQ(std::string(r.maxAt).rfind("direct-arrival@", 0), 0u) << r.maxAt;
    EXPECT_EQ(RouteTerrain::TerrainSafeFL(nullptr, true), 0);
}

// ---- the clearance and the confirmations --------------------------------------------------

TEST_F(TerrainSafeLevelTest, FloorAndTerrainRaiseTheInitialLevel) {
    // Below the floor: FL30, with the cruise level left alone.
    checkGroundElevation = false;
    setPlan({{"ZUVEN", 2, 20, 0, 0}});
    pilotObj.plannedFL = 240;
    lookForSID = 0;
    // With no SID and no terrain check, only the floor is left to act: the level comes out at 30,
    // and the clearance is issued in the same call.
    FlightPlanning_RequestIFRClearanceResponse(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 30);
    EXPECT_EQ(atcFlow.phase, ATCPhase::CLEARANCE_ISSUED);
    // The clearance just queued was not read. Left in place, it would be the one dequeued in the
    // loop below.
    pipeline.clear();

    // Terrain above the SID's first level: the terrain level, no expect part, and a cruise
    // level below it is raised.
    checkGroundElevation = true;
    lookForSID = 1;
    flatFeet(4321.3);
    setPlan({{"LACRE", 1, 60, 60, 0}, {"BLAKO", 1, 0, 80, 0}, {"ZUVEN", 2, 0, 0, 0}});
    // The terrain gives 4321 + 2000, rounded up to 65, which is above the SID's first level of 60.
    // Cruise 240 stays as it is, while cruise 50 would lie below the cleared level and becomes 65.
    for (int planned : {240, 50}) {
        SCOPED_TRACE(planned);
        pilotObj.plannedFL = planned;
        FlightPlanning_RequestIFRClearanceResponse(&pilotObj);
        EXPECT_EQ(pilotObj.clearedFL, 65);
        EXPECT_EQ(pilotObj.plannedFL, std::max(planned, 65));
        EXPECT_STREQ(ifrClearanceKept.expectText, "");
        const messaggio m = pipeline.dequeueNext();
        EXPECT_EQ(m.id, 30);
        EXPECT_TRUE(m.confirm);
        EXPECT_NE(std::string(m.text).find("6500 feet"), std::string::npos) << m.text;
        // Searching without the first letter catches both forms, "expect" within a sentence and
        // "Expect" at the start of one. BLAKO's 8000 feet must not be spoken once the terrain has
        // set the level.
        EXPECT_EQ(std::string(m.text).find("xpect"), std::string::npos) << m.text;
    }
}

// The reply depends on three things: whether the transponder shows the assigned 2345, whether the
// aircraft is at a holding point, and which frequency is tuned. Whatever the wording, the
// clearance is granted; a wrong code only adds the squawk again.
TEST_F(IFRClearanceTest, ConfirmationsOnTheGroundSendThePilotOnAndGrantTheClearance) {
    pilotObj.departureAirport.towerFrequency = 119900;
    pilotObj.departureAirport.groundFrequency = 121700;
    pilotObj.actualFrequencyName = "DELIVERY";
    checkSquawkCode = true;
    struct Case {
        const char* what;
        int transponder;
        int holdingPoint;
        double tuned;
        const char* fragment;
        const char* next;
        double handoff;
    };
    // The handoff column is the frequency the pilot is sent to, and 0 where the reply sends him
    // nowhere. At a holding point with 121700 tuned it is the tower's 119900; with the tower
    // already tuned it is 0, though the next facility is still TOWER.
    const Case cases[] = {
        {"at the gate on delivery", 2345, 0, 128000,
         "readback correct. Contact ground on #121.700# when ready for startup", "GROUND", 121700},
        {"at a holding point on tower", 2345, 1, 119900, " for departure", "TOWER", 0},
        {"at a holding point on ground", 2345, 1, 121700, "Contact tower on #119.900# for departure", "TOWER", 119900},
        {"wrong code at the gate on delivery", 7000, 0, 128000,
         "N738VL, readback correct. Contact ground on #121.700# for startup. squawk #2345#", "GROUND", 121700},
        {"wrong code on ground", 7000, 0, 121700, "N738VL, readback correct. Report ready for startup. squawk #2345#",
         "TOWER", 0},
        {"wrong code at a holding point on tower", 7000, 1, 119900,
         "N738VL, readback correct. Report ready for departure. squawk #2345#", "TOWER", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pipeline.clear();
        // The previous case ended in GROUND_READY with the clearance granted. Phase, flags and
        // handoff are set back so that the checks below see this case's changes; the radio starts
        // busy to show that it is released.
        atcFlow.Transition(ATCPhase::CLEARANCE_ISSUED);
        pilotObj.isIFRCleared = 0;
        pilotObj.isRadioBusy = 1;
        pilotObj.isOnHoldingPoint = c.holdingPoint;
        pilotObj.frequenzaObiettivoHandoffOnly = 0;
        actualFrequency = c.tuned;
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit/radios/transponder_code", {double(c.transponder)}, &error))
            << error;
        FlightPlanning_RequestIFRClearanceCheckSquawk(&pilotObj);
        // The checks on the pilot come after the confirmation has been completed, so they cover
        // what the call sets as well as what the callback sets.
        const messaggio m = playNext();
        EXPECT_EQ(m.id, 60);
        EXPECT_FALSE(m.isPilot);
        EXPECT_NE(std::string(m.text).find(c.fragment), std::string::npos) << m.text;
        EXPECT_EQ(pilotObj.nextFrequencyName, c.next);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, c.handoff);
        EXPECT_EQ(pilotObj.isIFRCleared, 1);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(atcFlow.phase, ATCPhase::GROUND_READY);
        if (c.holdingPoint) {
            EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
        }
    }
}

// Follows the airborne form of the exchange, which goes through the Center and ends in the enroute
// phase instead of GROUND_READY.
TEST_F(IFRClearanceTest, AClearanceAskedInTheAirIsAnsweredOnCenterAndMarksTheAircraftDeparted) {
    pilotObj.onGround = 0;
    pilotObj.clearanceRequestedOnGround = 0;
    pilotObj.plannedFL = 240;
    pilotObj.clearedFL = 120;
    atcFlow.Transition(ATCPhase::DEPARTURE);
    pilotObj.flightPhase = FlightPhase::Airborne;
    checkSquawkCode = false;

    FlightPlanning_RequestIFRClearanceResponse(&pilotObj);
    messaggio m = pipeline.dequeueNext();
    EXPECT_EQ(m.id, 30);
    EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::CENTER);
    // The SID, runway and level are left out although the fixture has a SID filed; in the air only
    // the destination and the squawk are given. The variant -1 marks this form.
    EXPECT_STREQ(m.text, "N738VL, cleared to Portland, squawk #2345#");
    EXPECT_EQ(ifrClearanceKept.variant, -1);

    // Completing the clearance is what queues the pilot's readback, and completing that queues the
    // confirmation. Taking the next message before running the callback would find the queue
    // without it.
    m.onProcessed(&pilotObj);  // the user's readback
    m = playNext();
    EXPECT_EQ(m.id, 50);
    EXPECT_TRUE(m.isPilot);
    EXPECT_STREQ(m.text, "Cleared to Portland, squawk #2345#, N738VL");
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Enroute);
    EXPECT_EQ(pilotObj.clearedToTakeOff, 1);
    EXPECT_EQ(pilotObj.isIFRCleared, 1);
    m = playNext();
    EXPECT_EQ(m.id, 60);
    EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::CENTER);
    EXPECT_EQ(pilotObj.nextFrequencyName, "CENTER");
    EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE) << "the granted step keeps the airborne phase";
}

TEST_F(IFRClearanceTest, ASecondRequestWhileOnePendsSendsNothing) {
    // The 9 makes this code count as unset, so the first request has to assign a new one. The
    // second request must then leave the new code alone.
    pilotObj.squawk = 2902;
    pilotObj.arrICAO = "ZZZZ";
    FlightPlanning_RequestIFRClearance(&pilotObj);
    EXPECT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pilotObj.isIFRRequested, 1);
    EXPECT_EQ(atcFlow.phase, ATCPhase::PREFLIGHT);
    EXPECT_NE(pilotObj.squawk, 2902);
    EXPECT_EQ(pilotObj.arrFullName, "ZZZZ") << "an airport the navigation data lacks keeps its code";
    EXPECT_TRUE(logHas("Can't find a name for ZZZZ"));
    const int squawk = pilotObj.squawk;
    FlightPlanning_RequestIFRClearance(&pilotObj);
    EXPECT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pilotObj.squawk, squawk);
    // Looks at the message without taking it: the one in the queue is still the first request.
    EXPECT_EQ(pipeline.peekNext().id, 20);
}

// Takes ChangeDepRunway through its three outcomes in turn: nothing sent, the first request sent,
// and the clearance issued again. The steps build on one another, since the flags set earlier
// remain in force.
TEST_F(IFRClearanceTest, ARunwayChangeReissuesAStandingClearanceOrSendsTheFirstRequest) {
    pilotObj.plannedFL = 240;
    pilotObj.squawk = 2345;
    pilotObj.AddTaxiPoint(1, 1, 0.0f, "A", 0, 47.44, -122.30);

    // No SID chosen yet: the clearance waits for it.
    pilotObj.sidSelezionata = false;
    ChangeDepRunway(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_TRUE(pilotObj.taxiPoints.empty()) << "the old taxi route goes with the old runway";

    // Not cleared yet: the first request, without touching the request flag, the phase or
    // the squawk.
    pilotObj.sidSelezionata = true;
    ChangeDepRunway(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    messaggio m = pipeline.dequeueNext();
    EXPECT_EQ(m.id, 20);
    EXPECT_TRUE(m.isPilot);
    EXPECT_NE(std::string(m.text).find("request IFR clearance to Portland as filed"), std::string::npos) << m.text;
    EXPECT_EQ(pilotObj.isIFRRequested, 0);
    EXPECT_EQ(atcFlow.phase, ATCPhase::IDLE);
    EXPECT_EQ(pilotObj.squawk, 2345);

    // Cleared: the clearance again, with the runway change in every form that carries it,
    // and the flag cleared afterwards.
    pilotObj.isIFRCleared = 1;
    allowNonStandardPhraseology = true;
    bool sawPrefix = false;
    // The wording varies from call to call, so one pass would test a single form. Each round
    // empties the queue again, so the message read belongs to the change just made.
    for (int i = 0; i < 40; ++i) {
        ChangeDepRunway(&pilotObj);
        EXPECT_FALSE(pilotObj.isRunwayChange);
        m = pipeline.dequeueNext();
        ASSERT_EQ(m.id, 30);
        const bool prefixed = std::string(m.text).find("runway change approved, ") != std::string::npos;
        sawPrefix = sawPrefix || prefixed;
        // Variant 0 and the forms with a greeting do not carry the prefix, so it is required only
        // outside them.
        if (ifrClearanceKept.variant != 0 && std::string(m.text).find("good ") == std::string::npos) {
            EXPECT_TRUE(prefixed) << m.text;
        }
    }
    // Guards the loop against passing without having met a form that carries the prefix.
    EXPECT_TRUE(sawPrefix);
    EXPECT_EQ(atcFlow.phase, ATCPhase::CLEARANCE_ISSUED);
}

TEST_F(IFRClearanceTest, TheRequestGoesToTheFirstFacilityTheAirportHasOrToCenterInTheAir) {
    // The common setup leaves this handle unset. It is looked up here for the mass each case
    // writes, and dropped at the end as it belongs to this test's host.
    aircraftWeight = XPLMFindDataRef("sim/flightmodel/weight/m_total");
    CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle");
    pilotObj.arrICAO = "ZZZZ";
    struct Case {
        double delivery, ground;
        int onGround;
        double massKg;
        const char* start;
        FrequencyFilterType facility;
        int pushBackApproved;
    };
    // On the ground the request goes to delivery, then ground, then tower, whichever is the first
    // with a frequency other than 0. The last row has both delivery and ground but is airborne, so
    // it goes to the Center. Push-back is expected to be approved along with the request at 3999
    // kg, and not at 4000 kg or 70000 kg.
    const Case cases[] = {
        {128000, 121700, 1, 70000, "Seattle delivery, good ", FrequencyFilterType::ALL, 0},
        {0, 121700, 1, 3999, "Seattle ground, good ", FrequencyFilterType::ALL, 1},
        {0, 0, 1, 4000, "Seattle tower, good ", FrequencyFilterType::ALL, 0},
        {128000, 121700, 0, 70000, nullptr, FrequencyFilterType::CENTER, 0},  // the Center's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start ? c.start : "Center");
        pipeline.clear();
        // Set back for each case, because a request made while another is pending sends nothing
        // and the queue would stay empty.
        pilotObj.isIFRRequested = 0;
        pilotObj.isPBApproved = 0;
        pilotObj.departureAirport.deliveryFrequency = c.delivery;
        pilotObj.departureAirport.groundFrequency = c.ground;
        pilotObj.departureAirport.towerFrequency = 119900;
        pilotObj.onGround = c.onGround;
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/weight/m_total", {c.massKg}, &error)) << error;
        FlightPlanning_RequestIFRClearance(&pilotObj);
        const messaggio m = pipeline.peekNext();
        // The Center's name is read from the pilot after the request, so the test does not depend
        // on which Center covers the position.
        const std::string start = c.start ? c.start : std::string(pilotObj.nomeFreqCenter) + ", good ";
        EXPECT_EQ(std::string(m.text).rfind(start, 0), 0u) << m.text;
        EXPECT_NE(std::string(m.text).find("N738VL request IFR clearance to ZZZZ as filed"), std::string::npos)
            << m.text;
        EXPECT_EQ(m.frequencyFilter, c.facility);
        // The request records where it was made. The response test in the air sets this same flag
        // to 0 by hand, because it skips the request.
        EXPECT_EQ(pilotObj.clearanceRequestedOnGround, c.onGround);
        EXPECT_EQ(pilotObj.isPBApproved, c.pushBackApproved);
    }
    aircraftWeight = nullptr;
}

}  // namespace file_IFRClearanceTest
