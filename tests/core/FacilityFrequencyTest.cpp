// Which controller a tuned frequency reaches and how calls name it: every frequency an
// airport lists for a facility reaches it, and at an airport with a tower alone the tower's
// frequency is called "Tower" by the pilot and by the labels of its replies.
#include <string>

#include "AptDatFixtures.h"
#include "atc/ATCFlowState.h"
#include "atc/EngineStartup.h"
#include "atc/Pushback.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "radio/RadioState.h"

namespace file_FacilityFrequencyTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class FacilityFrequencyTest : public AptDatTestBase {
protected:
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        actualFrequency = 0.0;
        actualFrequencyName.clear();
        AptDatTestBase::TearDown();
    }
    static std::string label(FrequencyFilterType filter) {
        messaggio m = kEmptyMessage;
        m.frequencyFilter = filter;
        char out[128];
        BuildSpeakerLabel(m, out);
        return out;
    }
};

// Two delivery rows, two tower rows (one in the 8.33 kHz form), a radio row that does not
// stand in for the tower once a tower is listed, and approach and ATIS rows.
TEST_F(FacilityFrequencyTest, EveryListedFrequencyReachesItsFacility) {
    pilotObj.departureAirport = readRows(
        "1 100 1 0 TEST Test Field\n"
        "50 12780 ATIS\n"
        "52 12170 DEL EAST\n"
        "51 12230 UNICOM\n"
        "52 12190 DEL WEST\n"
        "53 12180 GND\n"
        "54 11830 TWR\n"
        "1054 118305 TWR 2\n"
        "55 12440 APP\n");
    const Parser& dep = pilotObj.departureAirport;
    EXPECT_EQ(dep.deliveryFrequency, 121700.0) << "ATC names the first one listed";
    EXPECT_EQ(dep.towerFrequency, 118305.0);
    EXPECT_EQ(dep.listedFrequencies.delivery, (std::vector<double>{121700.0, 121900.0}));
    EXPECT_EQ(dep.listedFrequencies.tower, (std::vector<double>{118300.0, 118305.0}));
    EXPECT_TRUE(AirportListsFrequency(dep, FrequencyFilterType::DELIVERY, 121700.0));
    EXPECT_FALSE(AirportListsFrequency(dep, FrequencyFilterType::GROUND, 121700.0));
    EXPECT_FALSE(AirportListsFrequency(dep, FrequencyFilterType::TOWER, 122300.0)) << "the radio row";

    // The arrival airport's second ground frequency too.
    pilotObj.arrivalAirport =
        readRows("1 100 1 0 ARR Arrival Field\n53 12160 GND A\n53 12175 GND B\n54 11900 TWR\n", "ARR");
    struct Case {
        double tuned, reaches;
    };
    const Case cases[] = {
        {121700, 121700},                                      // the first delivery frequency: delivery's own
        {121900, 121700},                                      // the second one reaches delivery too
        {118305, 118305}, {118300, 118305}, {121600, 121750},  // the arrival's first ground
        {122300, 122300},                                      // the radio row is nobody's second frequency
        {130000, 130000}, {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TunedFacilityFrequency(c.tuned), c.reaches) << c.tuned;
}

// LZIB has a tower (118.300) and nothing for delivery or ground: the tower gives the
// clearance, start-up and taxi, and is called and labelled "Tower".
TEST_F(FacilityFrequencyTest, ATowerAloneIsCalledTower) {
    ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("LZIB.dat"), "LZIB"), 1);
    CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Stefanik");
    actualFrequency = 118300.0;
    actualFrequencyName = "DELIVERY";  // what the tuned-facility step names the tower here
    for (FrequencyFilterType wanted :
         {FrequencyFilterType::DELIVERY, FrequencyFilterType::GROUND, FrequencyFilterType::TOWER}) {
        EXPECT_STREQ(DepartureFacilityName(wanted), "Tower") << FreqFilterToString(wanted);
        EXPECT_EQ(label(wanted), "Stefanik Tower") << FreqFilterToString(wanted);
    }
    EXPECT_EQ(label(FrequencyFilterType::ALL), "Stefanik Tower");
    EXPECT_EQ(label(FrequencyFilterType::APPROACH), "Stefanik Approach");

    // The pilot's start-up and push-back calls go to the tower, by that name, in every
    // phrasing drawn (a push-back call may name no facility at all).
    CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    int named = 0;
    for (int i = 0; i < 40; ++i)
        for (void (*request)(pilot*) : {Ground_RequestEngineStartup, Ground_RequestPushback}) {
            pipeline.clear();
            pilotObj.pushbackRetryTime = 0.0f;
            request(&pilotObj);
            const std::string call = pipeline.peekNext().text;
            EXPECT_EQ(call.find("Ground"), std::string::npos) << call;
            if (call.rfind("Stefanik ", 0) == 0) {
                EXPECT_EQ(call.rfind("Stefanik Tower, ", 0), 0u) << call;
                ++named;
            }
            EXPECT_EQ(pipeline.peekNext().frequencyFilter, FrequencyFilterType::TOWER);
        }
    EXPECT_GE(named, 40) << "every start-up call names the facility";
    pipeline.clear();

    // With a ground frequency of its own, ground is called on it; on the tower's frequency
    // the tower is what the pilot reaches.
    pilotObj.departureAirport.groundFrequency = 121900.0;
    EXPECT_STREQ(DepartureFacilityName(FrequencyFilterType::GROUND), "Tower");
    actualFrequency = 121900.0;
    EXPECT_STREQ(DepartureFacilityName(FrequencyFilterType::GROUND), "Ground");
    EXPECT_EQ(label(FrequencyFilterType::GROUND), "Stefanik Ground");
    EXPECT_EQ(label(FrequencyFilterType::DELIVERY), "Stefanik Ground") << "ground stands in for delivery";
}

// Where an airport gives one frequency to more than one of delivery, ground and tower, the
// tuned frequency stands for the one the flow expects there, so that each request of the
// flow is heard on the frequency the pilot was sent to: delivery before the clearance,
// ground after it (delivery's own frequency at an airport without ground, where delivery
// said "contact me again"), the tower from the holding point on; at a destination the tower
// until the runway is vacated, and the tower for the taxi-in where there is no ground. Ground
// and tower on one frequency are both heard there on the way out.
TEST_F(FacilityFrequencyTest, ASharedFrequencyStandsForTheFacilityTheFlowExpects) {
    enum Step { kBeforeClearance, kCleared, kHoldingPoint, kLanding, kVacated };
    struct Case {
        const char* what;
        const char* rows;
        Step step;
        double tuned;
        FrequencyFilterType request;
        const char* named;
        bool heard;
    };
    const char* const lisbon = "52 11895 CLD\n53 12175 GND\n54 11895 TWR\n55 11910 APP\n";
    const char* const billings = "52 12190 CLNC DEL\n53 12190 GND\n54 12420 TWR\n";
    const char* const clearanceOnly = "51 12280 CTAF\n52 12480 CLNC DEL\n";
    const char* const groundIsTower = "53 11970 GND\n54 11970 TWR\n";
    const char* const seattle = "52 12800 DEL\n53 12170 GND\n54 11990 TWR\n";
    const char* const towerAlone = "54 11830 TWR\n55 13493 APP\n";
    const Case cases[] = {
        {"delivery on the tower's", lisbon, kBeforeClearance, 118950, FrequencyFilterType::DELIVERY, "DELIVERY", true},
        {"delivery on the tower's", lisbon, kCleared, 121750, FrequencyFilterType::GROUND, "GROUND", true},
        {"delivery on the tower's", lisbon, kHoldingPoint, 118950, FrequencyFilterType::TOWER, "TOWER", true},
        {"delivery on ground's", billings, kBeforeClearance, 121900, FrequencyFilterType::DELIVERY, "DELIVERY", true},
        {"delivery on ground's", billings, kCleared, 121900, FrequencyFilterType::GROUND, "GROUND", true},
        {"delivery without ground", clearanceOnly, kCleared, 124800, FrequencyFilterType::GROUND, "GROUND", true},
        {"ground on the tower's", groundIsTower, kBeforeClearance, 119700, FrequencyFilterType::DELIVERY, "DELIVERY",
         true},
        {"ground on the tower's", groundIsTower, kCleared, 119700, FrequencyFilterType::GROUND, "GROUND", true},
        {"ground on the tower's", groundIsTower, kHoldingPoint, 119700, FrequencyFilterType::TOWER, "TOWER", true},
        // On the way out both are heard there: the tower asked for a crossing while taxiing,
        // ground answering a report given at the holding point.
        {"ground on the tower's", groundIsTower, kCleared, 119700, FrequencyFilterType::TOWER, "GROUND", true},
        {"ground on the tower's", groundIsTower, kHoldingPoint, 119700, FrequencyFilterType::GROUND, "TOWER", true},
        {"ground on the tower's", groundIsTower, kCleared, 119700, FrequencyFilterType::APPROACH, "GROUND", false},
        {"ground apart", seattle, kCleared, 121700, FrequencyFilterType::TOWER, "GROUND", false},
        {"delivery's own", seattle, kCleared, 128000, FrequencyFilterType::DELIVERY, "DELIVERY", true},
        {"delivery's own", seattle, kCleared, 128000, FrequencyFilterType::GROUND, "DELIVERY", false},
        {"destination ground on the tower's", groundIsTower, kLanding, 119700, FrequencyFilterType::TOWER, "TOWER",
         true},
        {"destination ground on the tower's", groundIsTower, kVacated, 119700, FrequencyFilterType::GROUND, "GROUND",
         true},
        // The destination's tower keeps the frequency until the runway is vacated.
        {"destination ground on the tower's", groundIsTower, kLanding, 119700, FrequencyFilterType::GROUND, "TOWER",
         false},
        {"destination without ground", towerAlone, kLanding, 118300, FrequencyFilterType::TOWER, "TOWER", true},
        {"destination without ground", towerAlone, kVacated, 118300, FrequencyFilterType::GROUND, "TOWER", true},
    };
    const Parser other = readRows("1 100 1 0 OTHR Other\n52 10010\n53 10020\n54 10030\n55 10040\n", "OTHR");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " step " + std::to_string(c.step) + " on " + std::to_string(c.tuned));
        pilot& f = pilotObj;
        const bool arriving = c.step >= kLanding;
        const Parser airport = readRows(std::string("1 100 1 0 TEST Test Field\n") + c.rows);
        f.departureAirport = arriving ? other : airport;
        f.arrivalAirport = arriving ? airport : other;
        f.isIFRCleared = c.step == kBeforeClearance ? 0 : 1;
        f.isOnHoldingPoint = c.step == kHoldingPoint ? 1 : 0;
        f.isTaxiingApproved = c.step == kHoldingPoint || c.step == kVacated ? 1 : 0;
        f.clearedToTakeOff = arriving ? 1 : 0;
        f.onGround = 1;
        f.flightPhase = arriving ? FlightPhase::Landing : FlightPhase::Departure;
        f.HandoffTorreComunicato = arriving;
        f.clearedToLand = arriving ? 1 : 0;
        f.landedNotified = arriving;
        f.targetRunwayVacated = c.step == kVacated ? 1 : 0;
        actualFrequency = f.actualFrequency = c.tuned;
        Radio_UpdateTunedFacility(f);
        EXPECT_EQ(f.actualFrequencyName, c.named);
        FrequencyFilterType request = FrequencyFilterType::NONE;
        SetFrequencyFilter(request, c.request);
        EXPECT_EQ(Radio_HeardOnTunedFacility(request, f), c.heard) << FreqFilterToString(c.request);
    }
}

}  // namespace

}  // namespace file_FacilityFrequencyTest
