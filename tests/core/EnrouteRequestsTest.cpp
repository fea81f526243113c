// The direct-to wording, the cancel-IFR exchange with its facility and consequences, and
// the emergency exchange's phrases, called directly on a fresh flight: each step's message
// is taken from the queue and answered as the play-out and the user's Readback would.
#include "FreshFlight.h"

#include "atc/ATCFlowState.h"
#include "atc/Emergency.h"
#include "atc/EnrouteRequests.h"
#include "base/FixedText.h"
#include "plugin/Menu.h"
#include "radio/ATCPipeline.h"

#include <cstring>
#include <regex>
#include <string>

namespace file_EnrouteRequestsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class ExchangeTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        allowNonStandardPhraseology = true;  // every variant may be drawn
        pilotObj.SetPilotName("N1");
        CopyText(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        xpsim::runSeconds(1.0);
    }
    void TearDown() override {
        pipeline.clear();
        pluginEnabled = 0;
        directToPendingIndex = -1;
        atcFlow.CleanupForNewFlight();
        FreshFlightTest::TearDown();
    }
    // The one queued message, taken off the queue.
    static messaggio take() {
        EXPECT_EQ(pipeline.size(), 1);
        messaggio m = pipeline.peekNext();
        pipeline.clear();
        return m;
    }
    // The user's Readback of a held message: its readback text becomes `response`.
    static void readBack(const messaggio& held) {
        CopyText(response, sizeof response, held.response);
        held.onProcessed(&pilotObj);
    }
};

}  // namespace

TEST_F(ExchangeTest, DirectToSpellsOnlyNamesOfCapitalsAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABC12", "#ABC12#"},
        {"SUMMA", "#SUMMA#"},
        {"RW27 L", "RW27 L"},
        {"Abc12", "Abc12"},
        {"KRATR.", "KRATR."},
        {"", ""},
        // A runway's entry and the destination's: the airport is never said as a runway.
        {"Runway 10R", "runway *10R*"},
        {"Runway 9", "runway *9*"},
        {"Runway KPDX", "#KPDX#"},
        {"Runway XNOWHERE1", "#XNOWHERE1#"},
        {"Runway ", "Runway "},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectTo_FixText(c.first), c.second) << c.first;

    pilotObj.AddToFlightPlan(47.0f, -122.0f, "ABC12", 2, 512, 100, 0, 0, 0, 0);
    Radio_AnnounceDirectTo(&pilotObj, 0);
    const messaggio m = take();
    EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::CENTER);
    EXPECT_TRUE(m.confirm);
    EXPECT_STREQ(m.response, "Cleared direct #ABC12#, resume own navigation, N1.");
    EXPECT_TRUE(std::regex_search(m.text, std::regex("^N1, .*direct #ABC12#"))) << m.text;
    // Outside the plan nothing is sent and nothing is pending.
    Radio_AnnounceDirectTo(&pilotObj, 1);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_EQ(directToPendingIndex, 0);
}

// The pilot's say-again brings the instruction again with its readback text, for the
// same entry: the readback that follows is never empty and still takes the shortcut.
TEST_F(ExchangeTest, DirectToSayAgainRepeatsTheInstructionForTheSameEntry) {
    for (const char* name : {"AAA", "BBB", "CCC"})
        pilotObj.AddToFlightPlan(47.0f, -122.0f, name, 2, 512, 100, 0, 0, 0, 0);
    Radio_AnnounceDirectTo(&pilotObj, 2);
    const messaggio instruction = take();
    instruction.onSayAgain(&pilotObj);
    const messaggio sayAgain = take();
    EXPECT_TRUE(sayAgain.isPilot);
    EXPECT_FALSE(sayAgain.confirm);
    sayAgain.onProcessed(&pilotObj);
    const messaggio repeat = take();
    EXPECT_STREQ(repeat.response, instruction.response);
    EXPECT_EQ(directToPendingIndex, 2);
    readBack(repeat);
    const messaggio readback = take();
    EXPECT_STREQ(readback.text, "Cleared direct #CCC#, resume own navigation, N1.");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 2);
    EXPECT_EQ(directToPendingIndex, -1);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

// The cancel goes on the controller tuned, named in the request: the Center before the
// Approach phase, then the arrival's own approach when it has one (or when the pilot is
// tuned to it); the whole exchange stays on that facility. IFR cancelled in the air, en
// route or on the arrival, goes on VFR to the end: plan kept, the plugin running, tower and
// ground still to come, its ILS runway a visual one, and a flight that had not called the
// Center yet en route without it. A VFR plan cancelled before the arrival ends the ATC
// service and stops the plugin; cancelled on the arrival it goes on.
TEST_F(ExchangeTest, CancelIfrStaysOnTheFacilityOfTheRequestAndGoesOnVisually) {
    struct Case {
        FlightPhase phase;
        double approach;  // the arrival's approach frequency (0: none)
        bool tunedToApproach;
        bool vfr;
        FrequencyFilterType facility;
        const char* caller;
        bool goesOn;             // the flight goes on to land
        FlightPhase phaseAfter;  // when it goes on
        ATCPhase flowAfter;
    };
    const Case cases[] = {
        {FlightPhase::Airborne, 0, false, false, FrequencyFilterType::CENTER, "Seattle Center", true,
         FlightPhase::Enroute, ATCPhase::ENROUTE},
        {FlightPhase::Enroute, 124350, false, false, FrequencyFilterType::CENTER, "Seattle Center", true,
         FlightPhase::Enroute, ATCPhase::APPROACH},
        {FlightPhase::Enroute, 124350, true, false, FrequencyFilterType::APPROACH, "PORTLAND INTL approach", true,
         FlightPhase::Enroute, ATCPhase::APPROACH},
        {FlightPhase::Approach, 124350, false, false, FrequencyFilterType::APPROACH, "PORTLAND INTL approach", true,
         FlightPhase::Approach, ATCPhase::APPROACH},
        {FlightPhase::Enroute, 0, false, true, FrequencyFilterType::CENTER, "Seattle Center", false,
         FlightPhase::Departure, ATCPhase::IDLE},
        {FlightPhase::Approach, 0, false, true, FrequencyFilterType::CENTER, "Seattle Center", true,
         FlightPhase::Approach, ATCPhase::APPROACH},
        {FlightPhase::Landing, 124350, true, true, FrequencyFilterType::APPROACH, "PORTLAND INTL approach", true,
         FlightPhase::Landing, ATCPhase::APPROACH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caller) + " phase " + std::to_string(static_cast<int>(c.phase)) +
                     (c.vfr ? " VFR" : " IFR"));
        pilotObj.flightPhase = c.phase;
        pilotObj.onGround = 0;
        pilotObj.arrFullName = "PORTLAND INTL";
        pilotObj.arrivalAirport.approachFrequency = c.approach;
        pilotObj.arrivalAirport.towerFrequency = 118300;
        pilotObj.actualFrequency = c.tunedToApproach ? c.approach : 0.0;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.vfrFlight = c.vfr;
        pilotObj.ifrCancelled = false;
        pilotObj.RunwayArrival.landingType = 4;
        pilotObj.serviceTerminated = false;
        const char* rules = c.vfr ? "VFR" : "IFR";
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(47.0f, -122.0f, "AAA", 2, 512, 100, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(46.0f, -122.0f, "BBB", 3, 512, 100, 0, 0, 0, 0);
        pilotObj.stars.clear();
        pilotObj.AddStar("KRATR3", "KRATR3", 45.0f, -122.0f, true);
        pilotObj.numeroDiStarTrovate = 1;
        pilotObj.actualFlightPlanIndex = 1;
        pilotObj.clearedToLand = 1;
        pluginEnabled = 1;
        atcFlow.Transition(ATCPhase::APPROACH);

        Radio_CancelIFR(&pilotObj);
        const messaggio request = take();
        EXPECT_EQ(request.id, 1080);
        EXPECT_EQ(request.frequencyFilter, c.facility);
        EXPECT_EQ(std::string(request.text), std::string(c.caller) + ", N1, please cancel " + rules);

        // A say-again of the confirmation asks on the same facility and is answered again.
        request.onProcessed(&pilotObj);
        const messaggio first = take();
        first.onSayAgain(&pilotObj);
        const messaggio sayAgain = take();
        EXPECT_EQ(sayAgain.id, 1080);
        EXPECT_EQ(sayAgain.frequencyFilter, c.facility);
        sayAgain.onProcessed(&pilotObj);
        const messaggio confirmation = take();
        EXPECT_EQ(confirmation.id, 1090);
        EXPECT_EQ(confirmation.frequencyFilter, c.facility);
        EXPECT_EQ(std::string(confirmation.text), std::string("N1, ") + rules + " cancelled");
        EXPECT_EQ(std::string(confirmation.response), std::string(rules) + " cancelled, N1");

        readBack(confirmation);
        const messaggio readback = take();
        EXPECT_EQ(readback.id, 1100);
        EXPECT_TRUE(readback.isPilot);
        EXPECT_EQ(readback.frequencyFilter, c.facility);
        EXPECT_STREQ(readback.text, confirmation.response);
        if (c.goesOn) {
            EXPECT_EQ(pilotObj.FlightPlan.size(), 2u) << "the plan to the runway stays";
            EXPECT_EQ(pilotObj.actualFlightPlanIndex, 1);
            EXPECT_EQ(pilotObj.clearedToLand, 1);
            EXPECT_EQ(pilotObj.flightPhase, c.phaseAfter);
            EXPECT_EQ(atcFlow.phase, c.flowAfter);
            EXPECT_FALSE(pilotObj.serviceTerminated) << "the ground call after landing";
            EXPECT_TRUE(pilotObj.vfrFlight) << "the rest is flown under visual rules";
            EXPECT_EQ(pilotObj.ifrCancelled, !c.vfr) << "no controller's level, heading or shortcut after IFR";
            EXPECT_EQ(pilotObj.RunwayArrival.landingType, c.vfr ? 4 : 0) << "an ILS runway is a visual one";
            if (readback.onProcessed) readback.onProcessed(&pilotObj);
            EXPECT_EQ(pluginEnabled, 1);
            continue;
        }
        EXPECT_TRUE(pilotObj.FlightPlan.empty());
        EXPECT_TRUE(pilotObj.stars.empty());
        EXPECT_EQ(pilotObj.numeroDiStarTrovate, 0);
        EXPECT_TRUE(pilotObj.serviceTerminated);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
        EXPECT_EQ(pilotObj.clearedToLand, 0);
        EXPECT_EQ(pilotObj.flightPhase, c.phaseAfter);
        EXPECT_EQ(atcFlow.phase, c.flowAfter);
        EXPECT_EQ(pluginEnabled, 1) << "the plugin stops once the readback is heard";
        readback.onProcessed(&pilotObj);
        EXPECT_EQ(pluginEnabled, 0);
    }
}

// The emergency call, the controller's clearance and the pilot's readback, with and
// without a STAR, on an airport with runways and on one without ("00"), declared before
// and in the Approach phase.
TEST_F(ExchangeTest, EmergencyPhrasesNameTheAirportRunwayAndStar) {
    struct Case {
        const char* name;
        FlightPhase phase;
        bool star, runways;
        const char* facility;
        const char* runway;
    };
    const Case cases[] = {
        {"enroute, STAR, runways", FlightPhase::Enroute, true, true, "Seattle Center", "28L"},
        {"enroute, no STAR", FlightPhase::Enroute, false, true, "Seattle Center", "28L"},
        {"approach, no runways", FlightPhase::Approach, false, false, "Approach", "00"},
        {"approach, STAR, no runways", FlightPhase::Approach, true, false, "Approach", "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilot& f = pilotObj;
        f.arrivalAirport = Parser();
        f.preferedArrRwyID = 0;
        f.stars.clear();
        f.numeroDiStarTrovate = 0;
        f.flightPhase = c.phase;
        f.squawk = 7700;
        f.arrFullName = "PORTLAND INTL";
        f.arrICAO = "";  // nothing to read: the models are the test's
        if (c.runways) {
            Parser::runway a, b;
            CopyText(a.name, sizeof a.name, "28L");
            a.number = 28;
            a.lat = 45.59f;
            a.lon = -122.59f;
            CopyText(b.name, sizeof b.name, "10R");
            b.number = 10;
            b.lat = 45.59f;
            b.lon = -122.62f;
            f.arrivalAirport.runways = {a, b};
            f.preferedArrRwyID = 1;
        }
        if (c.star) {
            f.AddStar("KRATR3", "KRATR3", 45.0f, -122.0f, true);
            f.numeroDiStarTrovate = 1;
            f.selectedSTAR = 0;
        }
        for (int draw = 0; draw < 8; ++draw) {
            f.RunwayArrival = pilot::runwayInfo();
            DeclareEmergency(&f);
            const messaggio call = take();
            EXPECT_EQ(call.id, 3001);
            EXPECT_TRUE(call.confirm);
            EXPECT_EQ(call.frequencyFilter, FrequencyFilterType::ALL);
            EXPECT_NE(std::strstr(call.text, (std::string(c.facility) + ", N1, ").c_str()), nullptr) << call.text;
            EXPECT_NE(std::strstr(call.text, "at PORTLAND INTL"), nullptr) << call.text;

            call.onProcessed(&f);
            const messaggio clearance = take();
            EXPECT_EQ(clearance.id, 3002);
            EXPECT_TRUE(
                std::regex_search(clearance.text, std::regex(std::string("runway (in use )?\\*") + c.runway + "\\*$")))
                << clearance.text;
            EXPECT_NE(std::strstr(clearance.text, "squawk #7700#"), nullptr) << clearance.text;
            const std::string expected = c.star ? std::string(
                                                      "Roger emergency, squawk #7700#, cleared to PORTLAND "
                                                      "INTL via #KRATR3#, runway *") +
                                                      c.runway + "*, N1."
                                                : std::string(
                                                      "Roger emergency, squawk #7700#, cleared to PORTLAND "
                                                      "INTL, runway *") +
                                                      c.runway + "*, N1.";
            EXPECT_EQ(std::string(clearance.response), expected);
            EXPECT_EQ(std::strstr(clearance.text, "#KRATR3#") != nullptr, c.star) << clearance.text;

            readBack(clearance);
            const messaggio readback = take();
            EXPECT_TRUE(readback.isPilot);
            EXPECT_EQ(readback.id, 0);
            EXPECT_NE(std::strstr(readback.text, (std::string("runway *") + c.runway + "*, N1").c_str()), nullptr)
                << readback.text;
            EXPECT_EQ(std::strstr(readback.text, "via #KRATR3#") != nullptr, c.star) << readback.text;
            EXPECT_EQ(f.isRadioBusy, 0);
        }
    }
}

// The controller answers the call that was made: a MAYDAY with any of the distress answers,
// a PAN-PAN as an urgency call (never "MAYDAY" or "distress"), a plain emergency call never
// as a MAYDAY; with and without a STAR, each call drawn many times.
TEST_F(ExchangeTest, TheEmergencyClearanceAnswersTheCallThatWasMade) {
    struct Kind {
        const char* call;     // how the pilot's call opens
        const char* answers;  // the clearance openings that answer it
    };
    const Kind kinds[] = {
        {"^MAYDAY, MAYDAY, MAYDAY, ", "^(Roger MAYDAY, N1\\. |N1, roger emergency\\. |N1, copy distress\\. )"},
        {"^PAN-PAN, PAN-PAN, PAN-PAN, ", "^Roger PAN-PAN, N1\\. squawk #7700#\\. Priority landing approved"},
        {"^[^,]+, N1, declaring emergency", "^(N1, roger emergency\\. |N1, copy distress\\. )"},
    };
    pilot& f = pilotObj;
    f.flightPhase = FlightPhase::Enroute;
    f.squawk = 7700;
    f.arrFullName = "PORTLAND INTL";
    f.arrICAO = "";
    CopyText(f.RunwayArrival.name, sizeof f.RunwayArrival.name, "28L");
    int seen[3] = {};
    for (const bool star : {false, true}) {
        f.stars.clear();
        f.numeroDiStarTrovate = 0;
        if (star) {
            f.AddStar("KRATR3", "KRATR3", 45.0f, -122.0f, true);
            f.numeroDiStarTrovate = 1;
            f.selectedSTAR = 0;
        }
        for (int draw = 0; draw < 40; ++draw) {
            DeclareEmergency(&f);
            const messaggio call = take();
            call.onProcessed(&f);
            const messaggio clearance = take();
            int kind = -1;
            for (int k = 0; k < 3; ++k)
                if (std::regex_search(call.text, std::regex(kinds[k].call))) kind = k;
            ASSERT_GE(kind, 0) << call.text;
            ++seen[kind];
            EXPECT_TRUE(std::regex_search(clearance.text, std::regex(kinds[kind].answers)))
                << call.text << "\n answered: " << clearance.text;
            EXPECT_EQ(std::strstr(clearance.text, "#KRATR3#") != nullptr, star) << clearance.text;
        }
    }
    for (int k = 0; k < 3; ++k) EXPECT_GT(seen[k], 0) << kinds[k].call;
}

// The pilot's say-again is itself held: its Readback brings the clearance again.
TEST_F(ExchangeTest, EmergencySayAgainBringsTheClearanceAgain) {
    pilotObj.arrFullName = "PORTLAND INTL";
    DeclareEmergency(&pilotObj);
    const messaggio call = take();
    call.onSayAgain(&pilotObj);
    const messaggio sayAgain = take();
    EXPECT_EQ(sayAgain.id, 3001);
    EXPECT_TRUE(sayAgain.confirm);
    EXPECT_TRUE(sayAgain.isPilot);
    sayAgain.onProcessed(&pilotObj);
    EXPECT_EQ(take().id, 3002);
}

// The two exchanges nothing starts yet, as written: the descent at the top of descent
// (with the altimeter and transition level at or below the transition level; on the
// arrival's own approach frequency as 525, else on the Center as 550) and the squawk
// reminder on the tuned facility.
TEST_F(ExchangeTest, TopOfDescentAndSquawkReminderAreWordedAsSpecified) {
    struct Case {
        int feet;
        bool onApproach;
        const char* text;  // a regex
        int id;
        FrequencyFilterType facility;
    };
    const Case cases[] = {
        {24000, false, "^N1, descend to flight level #240#$", 550, FrequencyFilterType::CENTER},
        {24000, true, "^N1, descend to flight level #240#$", 525, FrequencyFilterType::APPROACH},
        {9000, false, "^N1, descend to 9000 feet, .+, transition level #180#$", 550, FrequencyFilterType::CENTER},
    };
    transLevelFLDep = transLevelFLArr = 180;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        pilotObj.altezzaDiscesaFeet = c.feet;
        pilotObj.todReached = 1;
        pilotObj.arrivalAirport.approachFrequency = 124350;
        pilotObj.arrivalAirport.towerFrequency = 118300;
        pilotObj.actualFrequency = c.onApproach ? 124350 : 125100;
        Radio_AnnounceTODescent(&pilotObj);
        const messaggio m = take();
        EXPECT_TRUE(std::regex_search(m.text, std::regex(c.text))) << m.text;
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.frequencyFilter, c.facility);
        EXPECT_TRUE(m.confirm);
        EXPECT_TRUE(std::regex_search(m.response, std::regex("^descend to .*, N1$"))) << m.response;
    }

    pilotObj.squawk = 4521;
    pilotObj.actualFrequencyName = "CENTER";
    AnnounceSquawkIncorrect(&pilotObj);
    const messaggio reminder = take();
    EXPECT_EQ(reminder.id, 2000);
    EXPECT_EQ(reminder.frequencyFilter, FrequencyFilterType::CENTER);
    EXPECT_STREQ(reminder.text, "N1, squawk #4521# as instructed");
    EXPECT_STREQ(reminder.response, "squawk #4521#, N1.");
}

}  // namespace file_EnrouteRequestsTest
