// Language-model rephrasing: the phrase check, the marker spans and message types, the
// context a dispatch fills, and whole exchanges with the plugin started at a Seattle-Tacoma
// gate against the Gemini stand-in on 127.0.0.1: accepted, rejected and fallback phrases in
// the radio log, a late answer after a reset, the stale vacate, a stopped worker, and the
// radio kept busy while the model holds a message.
#include "HostFixture.h"
#include "ServiceStandIns.h"
#include "TaxiExchange.h"

#include "atc/IFRClearance.h"
#include "atc/TaxiClearance.h"
#include "base/BackgroundJobs.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmGemini.h"
#include "radio/LlmService.h"
#include "radio/PlayOut.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"

#include "XPLMPlugin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace file_LlmServiceTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// The simulator normally finds these two entry points by name in the loaded plugin. They are
// declared here because the fixture plays the simulator's part and calls them itself: XPluginStart
// in SetUp, XPluginStop in TearDown.
PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr long kWaitMs = 60000;                                     // only turns a hang into a failure

// Builds the smallest context the phrase check can work on: a callsign and the controller's text.
// All other facts stay zero or empty, so a verdict that depends on a runway, level or wind needs a
// test to fill that field afterwards. strcpy does not check lengths, so a new template must fit
// the templatePhrase field with its terminator; the longest used here has 501 characters.
LLMContext contextFor(const char* templatePhrase) {
    LLMContext c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.callsign, "N738VL");
    std::strcpy(c.templatePhrase, templatePhrase);
    return c;
}

}  // namespace

// A table test: each row pairs the controller's text with a model phrase and the expected verdict.
// Many refused rows differ from their template in one respect, so a failing row points to the rule
// named in its label. When adding a row, keep the rest of the phrase acceptable, or another rule
// may refuse it first and hide the one meant.
TEST(LlmValidation, ThePhraseKeepsTheMarkupAndAddsNothing) {
    struct Case {
        const char* rule;
        const char* templatePhrase;
        const char* phrase;
        bool ok;
        // A plain function pointer, so only lambdas without captures convert to it. It runs on the
        // finished context and adds the facts a row needs.
        void (*setUp)(LLMContext&);
    };
    auto none = [](LLMContext&) {};
    auto windy = [](LLMContext& c) { c.windSpeed = 12; };
    // These are values the plugin knows but the template may not say. Knowing a value does not
    // allow the model to say it: with runway 16L in the context, "hold position short of 16L" is
    // refused because the template only says "hold position", while "line up 16L, N738VL" passes
    // because its template names 16L.
    auto facts = [](LLMContext& c) {
        std::strcpy(c.sid, "BANGR9");
        std::strcpy(c.destination, "KPDX");
        std::strcpy(c.runway, "16L");
        c.altitude = 240;
        c.squawk = 4621;
        c.qnh = 1013;
    };
    // These strings serve as both template and phrase, so only the length can decide: 501
    // characters are refused and 500 accepted. They must outlive the table, which keeps the raw
    // pointers from c_str().
    const std::string longPhrase(501, 'a');
    const std::string longestPhrase(500, 'a');
    // Pairs of rows mark the edges of a rule. For length, "N738VL ok" has nine characters and
    // fails, "hold short" has ten and passes. For single quotes, the template decides: a third
    // quote beside the quoted span 'wind' fails, but the lone apostrophe in "g'day" passes because
    // that template has no quoted span to protect.
    const Case cases[] = {
        {"a rewording", "N738VL, contact tower on #119.9#", "N738VL, tower on #119.9#, good day", true, none},
        {"1: nine characters", "N738VL, hold", "N738VL ok", false, none},
        {"1: ten characters", "N738VL, hold short", "hold short", true, none},
        {"1: 501 characters", longPhrase.c_str(), longPhrase.c_str(), false, none},
        {"1: 500 characters", longestPhrase.c_str(), longestPhrase.c_str(), true, none},
        {"2: odd #", "N738VL, hold", "N738VL, hold # short", false, none},
        {"2: odd *", "N738VL, hold", "N738VL, hold * short", false, none},
        {"2: odd @", "@N738VL@, hold", "@N738VL@, hold @ short", false, none},
        {"3: odd quotes with a quoted span", "N738VL, 'wind' calm", "N738VL, 'wind' calm, 'ok", false, none},
        {"3: odd quotes without one", "N738VL, hold", "N738VL, hold, g'day", true, none},
        {"4: @ without an @ span", "N738VL, hold position", "@N738VL@, hold position", false, none},
        {"5: a lost # span", "N738VL, contact tower on #119.9#", "N738VL, contact tower on 119.9", false, none},
        {"5: a lost * span", "N738VL, line up runway *16L*", "N738VL, line up runway 16L now", false, none},
        {"5: a lost quoted span", "N738VL, 'wind' calm", "N738VL, wind calm now", false, none},
        {"5: a lost @ span", "@N738VL@, hold", "N738VL, hold please", false, none},
        {"6: markdown", "N738VL, hold", "```N738VL, hold```", false, none},
        {"6: JSON", "N738VL, hold", "{\"text\": \"N738VL, hold\"}", false, none},
        {"7: a runway added", "N738VL, hold position", "N738VL, hold position short of 16L", false, facts},
        {"7: the runway kept", "N738VL, line up 16L", "line up 16L, N738VL", true, facts},
        {"7: a SID added, any case", "N738VL, cleared as filed", "N738VL, cleared as filed, bangr9", false, facts},
        {"8: a level added", "N738VL, hold", "N738VL, hold, flight level 240", false, facts},
        {"8: a level added in markers", "N738VL, hold", "N738VL, hold at #240#", false, facts},
        {"8: the level kept", "N738VL, climb flight level #240#", "N738VL, climb to flight level #240#", true, facts},
        {"8: a squawk added", "N738VL, hold", "N738VL, hold, squawk 4621", false, facts},
        {"8: a QNH added", "N738VL, hold", "N738VL, hold, qnh 1013", false, facts},
        {"8: a number the text lacks, without its word", "N738VL, hold", "N738VL, hold 1013 seconds", false, facts},
        {"9: wind added with wind", "N738VL, cleared for takeoff", "N738VL, wind 250 at 12, cleared for takeoff", false,
         windy},
        {"9: a calm wind added, no wind in the context (still a report the controller did not give)",
         "N738VL, cleared for takeoff", "N738VL, wind calm, cleared for takeoff", false, none},
        {"9: parking added", "N738VL, taxi to the ramp", "N738VL, taxi to the ramp, parking A1", false, none},
        {"9: vacate added", "N738VL, welcome", "N738VL, welcome, vacate left", false, none},
        {"9: taxi via added", "N738VL, taxi to runway", "N738VL, taxi via alfa to runway", false, none},
        {"9: STAR added", "N738VL, descend", "N738VL, descend via the STAR now", false, none},
        {"9: destination added", "N738VL, cleared", "N738VL, cleared to destination", false, none},
    };
    for (const Case& c : cases) {
        // A fresh context for each row keeps the facts set for one row from deciding the next.
        LLMContext context = contextFor(c.templatePhrase);
        c.setUp(context);
        EXPECT_EQ(LLM_ValidatePhrase(c.phrase, context), c.ok) << c.rule << ": " << c.phrase;
    }
    // A null phrase is answered with false instead of being read.
    EXPECT_FALSE(LLM_ValidatePhrase(nullptr, contextFor("N738VL, hold")));
}

// A rephrasing may reword the controller's text, nothing more: it holds the controller's
// instructions in the controller's order, each number, name, runway and frequency bound to
// the same instruction. An answer that adds, changes, moves or rebinds one (levels swapped,
// "expect" said as "climb", another facility, a taxi route reordered), that negates, or that
// is not one plain line of radio text falls back to the controller's own words; politeness,
// filler and the callsign's place may change. The templates are texts the handlers write.
TEST(LlmValidation, ARephrasingThatAddsOrChangesAnInstructionFallsBack) {
    const char* taxi = "N738VL, taxi to runway *16L* via alfa";
    const char* descent = "N738VL, descend to flight level #120#";
    const char* handoff = "N738VL, contact Seattle Center on #128.500#";
    const char* landing = "N738VL, 'wind' #160# degrees 8 knots, runway *16R*, cleared to land";
    // Holds two numbers under two instructions. The row "squawk and altitude swapped" keeps both
    // spans, #5000# and #4621#, and only exchanges their places, so comparing the sets of spans
    // would not notice it; the number must be tied to the words in front of it.
    const char* climb = "N738VL, climb to #5000# feet, squawk #4621#";
    const char* route = "N738VL, cleared to #KPDX# via #SUMMA# #HELNS#";
    // This text has no marker characters at all, so its levels and runway can only be checked from
    // the words. Its callsign also differs from the N738VL that contextFor sets, which shows that
    // the check does not insist on the context's callsign.
    const char* ifr =
        "Delta 1234, cleared to PORTLAND INTL via SUMMA2, runway 16L departure. Initial altitude flight level 60, "
        "expect flight level 80 at BLAKO. squawk 2314.";
    // The same from a runway numbered by its true heading (the far north's "06T").
    const char* ifrTrue =
        "Delta 1234, cleared to PORTLAND INTL via SUMMA2, runway 06T departure. Initial altitude flight level 60, "
        "expect flight level 80 at BLAKO. squawk 2314.";
    // The clearance, its variant with a speed limit and departure frequency, a taxi clearance,
    // a readback-correct call and a hand-off, as the handlers word them.
    const char* clearance =
        "N738VL, good afternoon, cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure. Initial altitude "
        "flight level #60#, expect flight level #80# at #BLAKO#. squawk #2420#.";
    // Mixes an altitude in feet, a flight level, a speed and a frequency. The swapped rows built
    // on it exchange 6000 feet with flight level #240#, once in digits and once as "six thousand
    // feet", so the binding has to hold across units and across spelled numbers.
    const char* climbClearance =
        "N738VL, runway change approved, cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and "
        "maintain 6000 feet, and 250 knots until #BLAKO#. Expect flight level #240# at #SUMMA#. Departure frequency "
        "on #124.600#. squawk #2345#.";
    const char* taxiRoute =
        "N738VL, taxi to holding point runway *16L* via B, A. Contact tower on #119.900# at the holding point";
    // The callsign stands at the end here, so the accepted row that starts with N738VL moves it
    // the other way from the other callsign rows. The route B, J, E, C may be said as "B, J, E and
    // C", but "B, J, C, E" is refused, although it has the same letters.
    const char* holdShort = "Taxi via B, J, E, C, hold short runway *16L*, N738VL";
    const char* startup = "N738VL, readback correct. Contact ground on #121.700# for startup. squawk #2345#";
    const char* center = "N738VL, altimeter #2992#. Switch to Seattle Center on #125.100#";
    struct Case {
        const char* what;
        const char* templatePhrase;
        const char* phrase;
        bool ok;
    };
    // The refused rows come first and the accepted rewordings last. Many refused rows keep each
    // marker span intact and change only an order, a verb or a facility. For example, "levels
    // swapped" still contains #60# and #80#, but gives 80 as the initial altitude and 60 as the
    // level to expect.
    const Case cases[] = {
        {"take-off clearance, heading and squawk added", taxi,
         "N738VL, taxi to runway *16L* via alfa, turn left heading 270, squawk 7700, cleared for takeoff runway 16L",
         false},
        {"a heading", taxi, "N738VL, taxi to runway *16L* via alfa, then fly heading 270", false},
        {"a squawk", taxi, "N738VL, squawk #7700#, taxi to runway *16L* via alfa", false},
        {"a second level", descent, "N738VL, descend to flight level #120#, then flight level #80#", false},
        {"an altitude in feet", descent, "N738VL, descend to flight level #120#, cross alfa at 5000 feet", false},
        {"a level in words", descent, "N738VL, descend to flight level #120#, then level one zero zero", false},
        {"a runway", taxi, "N738VL, taxi to runway *16L* via alfa, cross *16R*", false},
        {"another frequency", handoff, "N738VL, contact Seattle Center on #128.500#, correction, on 127.300", false},
        {"a take-off clearance", taxi, "N738VL, taxi to runway *16L* via alfa, cleared for take-off", false},
        {"a landing clearance", handoff, "N738VL, contact Seattle Center on #128.500#, cleared to land", false},
        {"a negation", descent, "N738VL, do not descend, flight level #120#", false},
        {"a fix", route, "N738VL, cleared to #KPDX# via #SUMMA# #HELNS# #BTG#", false},
        {"an airport", route, "N738VL, cleared to #KPDX# via #SUMMA# #HELNS#, alternate KSEA", false},
        {"squawk and altitude swapped", climb, "N738VL, squawk #5000#, climb to #4621# feet", false},
        {"a line break", taxi, "N738VL, taxi to runway *16L*\nvia alfa", false},
        {"markdown bold", taxi, "**N738VL**, taxi to runway *16L* via alfa", false},
        {"markdown quote", taxi, "> N738VL, taxi to runway *16L* via alfa", false},
        {"quoted", taxi, "\"N738VL, taxi to runway *16L* via alfa\"", false},
        {"chatter", taxi, "Sure! Here is the rephrased transmission: N738VL, taxi to runway *16L* via alfa", false},
        {"chatter without punctuation", taxi, "Here is a version, N738VL, via alfa taxi to runway *16L*", false},

        {"a level after the clearance", ifr,
         "Delta 1234, cleared to PORTLAND INTL via SUMMA2, runway 16L departure, climb flight level 100, squawk 2314",
         false},

        {"levels swapped", clearance,
         "N738VL, good afternoon, cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure. Initial altitude "
         "flight level #80#, expect flight level #60# at #BLAKO#. squawk #2420#.",
         false},
        {"levels swapped in a reworded clearance", clearance,
         "Cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure, climb flight level #80#, expect flight level "
         "#60# at #BLAKO#, squawk #2420#, N738VL",
         false},
        {"levels swapped, one of them in feet", climbClearance,
         "N738VL, runway change approved, cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and "
         "maintain flight level #240#, and 250 knots until #BLAKO#. Expect 6000 feet at #SUMMA#. Departure frequency "
         "on #124.600#. squawk #2345#.",
         false},
        {"levels swapped, the altitude spelled", climbClearance,
         "N738VL, runway change approved, cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and "
         "maintain flight level #240#, and 250 knots until #BLAKO#. Expect six thousand feet at #SUMMA#. Departure "
         "frequency on #124.600#. squawk #2345#.",
         false},
        {"expect said as climb", clearance,
         "N738VL, good afternoon, cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure. Initial altitude "
         "flight level #60#, climb flight level #80# at #BLAKO#. squawk #2420#.",
         false},
        {"expect said as climb and maintain", clearance,
         "N738VL, cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure. Initial altitude flight level #60#, "
         "then climb and maintain flight level #80# at #BLAKO#. squawk #2420#.",
         false},
        {"expect said as climb where the text climbs", climbClearance,
         "N738VL, runway change approved, cleared to Portland via the #SUMMA2# departure, runway *16L*. Climb and "
         "maintain 6000 feet, and 250 knots until #BLAKO#. Climb flight level #240# at #SUMMA#. Departure frequency "
         "on #124.600#. squawk #2345#.",
         false},
        {"ground for tower", taxiRoute,
         "N738VL, taxi to holding point runway *16L* via B, A. Contact ground on #119.900# at the holding point",
         false},
        {"tower for ground", startup, "N738VL, readback correct. Contact tower on #121.700# for startup. squawk #2345#",
         false},
        {"another airport's tower", taxiRoute,
         "N738VL, taxi to holding point runway *16L* via B, A. Contact Portland tower on #119.900# at the holding "
         "point",
         false},
        {"approach for center", center, "N738VL, altimeter #2992#. Switch to Seattle Approach on #125.100#", false},
        {"the taxi route reversed", taxiRoute,
         "N738VL, taxi to holding point runway *16L* via A, B. Contact tower on #119.900# at the holding point", false},
        {"the taxi route reversed with and", taxiRoute,
         "Taxi to holding point runway *16L* via A and B, N738VL. Contact tower on #119.900# at the holding point",
         false},
        {"the taxi route reordered", holdShort, "Taxi via B, J, C, E, hold short runway *16L*, N738VL", false},

        {"a word the check does not know", taxiRoute,
         "N738VL, taxi to holding point runway *16L* via B, A. Contact tower on #119.900# at the holding point, "
         "whenever convenient",
         false},
        {"a number bound to no instruction", climb, "N738VL, #4621#, climb to #5000# feet, squawk #4621#", false},
        {"instructions reordered: the route before the runway", taxi, "N738VL, via alfa, taxi to runway *16L*", false},
        {"instructions reordered: the wind after the clearance", landing,
         "N738VL, runway *16R*, cleared to land, 'wind' #160# degrees 8 knots", false},
        {"instructions reordered: the squawk first", climb, "N738VL, squawk #4621#, climb and maintain #5000# feet",
         false},

        {"a greeting", handoff, "N738VL, contact Seattle Center on #128.500#, good day", true},
        {"clipped", descent, "N738VL, descend flight level #120#", true},
        {"climb and maintain for climb", climb, "N738VL, climb and maintain #5000# feet, squawk #4621#", true},
        {"the politeness moved", clearance,
         "N738VL, cleared to PORTLAND INTL via #SUMMA2#, runway *16L* departure. Initial altitude flight level #60#, "
         "expect flight level #80# at #BLAKO#. squawk #2420#, good afternoon.",
         true},
        {"the callsign moved", taxiRoute,
         "Taxi to holding point runway *16L* via B, A. Contact tower on #119.900# at the holding point, N738VL", true},
        {"maintain for climb and maintain", climbClearance,
         "N738VL, runway change approved, cleared to Portland via the #SUMMA2# departure, runway *16L*. Maintain 6000 "
         "feet, and 250 knots until #BLAKO#. Expect flight level #240# at #SUMMA#. Departure frequency on "
         "#124.600#. squawk #2345#.",
         true},
        {"the facility without contact", center, "N738VL, altimeter #2992#, Seattle Center on #125.100#, good day",
         true},
        {"the taxi route said with and", holdShort, "N738VL, taxi via B, J, E and C, hold short runway *16L*", true},
        {"the clearance reworded", ifr,
         "Delta 1234, cleared PORTLAND INTL, SUMMA2 departure runway 16L, climb flight level 60, expect flight level "
         "80 at BLAKO, squawk 2314",
         true},
        {"the clearance from a true runway reworded", ifrTrue,
         "Delta 1234, cleared PORTLAND INTL, SUMMA2 departure runway 06T, climb flight level 60, expect flight level "
         "80 at BLAKO, squawk 2314",
         true},
        {"the route reworded", route, "N738VL, you are cleared to #KPDX#, via #SUMMA# and #HELNS#", true},
    };
    for (const Case& c : cases) {
        // Runway, levels and squawk stay empty in this context, so the verdicts here follow from
        // comparing the phrase with the template, not from facts about the flight.
        const LLMContext context = contextFor(c.templatePhrase);
        EXPECT_EQ(LLM_ValidatePhrase(c.phrase, context), c.ok) << c.what << ": " << c.phrase;
        // Guards the refused rows. If the check could not accept the template itself, a refusal
        // would say nothing about the change the row makes, and the row would pass for the wrong
        // reason.
        EXPECT_TRUE(LLM_ValidatePhrase(c.templatePhrase, context)) << "the controller's own words pass: " << c.what;
    }
}

TEST(LlmValidation, MarkerSpansAndMessageTypes) {
    struct Span {
        const char* text;
        char marker;
        std::vector<std::string> spans;
    };
    // A span is returned with its markers. In "empty ## pair then #A#" the first two marks enclose
    // nothing and give no span, and the search goes on behind both. Had it gone on from the second
    // mark, it would have returned "# pair then #". An opening mark without a partner, as in
    // "#last", gives nothing.
    const Span spans[] = {
        {"contact #119.9# or #121.7#", '#', {"#119.9#", "#121.7#"}},
        {"empty ## pair then #A#", '#', {"#A#"}},
        {"unpaired #KSEA# and #last", '#', {"#KSEA#"}},
        {"runway *16L*", '*', {"*16L*"}},
        {"no markers", '#', {}},
        {"'wind' and 'gust'", '\'', {"'wind'", "'gust'"}},
    };
    for (const Span& s : spans) EXPECT_EQ(LLM_MarkerSpans(s.text, s.marker), s.spans) << s.text;

    // The ids include neighbours on both sides of a limit: 60 is still a clearance and 61 is
    // general, 1021 is a hand-off and 1022 is general. An id outside the known groups, such as 0,
    // gets ATC_GENERAL and not an empty type.
    const std::pair<int, const char*> types[] = {
        {35, "IFR_CLEARANCE"},       {10, "IFR_CLEARANCE"},    {60, "IFR_CLEARANCE"},      {61, "ATC_GENERAL"},
        {220, "PUSHBACK_CLEARANCE"}, {340, "TAXI_CLEARANCE"},  {400, "TAKEOFF_CLEARANCE"}, {570, "HANDOFF_APPROACH"},
        {800, "GROUND_TAXI"},        {1021, "HANDOFF_CENTER"}, {1022, "ATC_GENERAL"},      {0, "ATC_GENERAL"}};
    for (const auto& t : types) EXPECT_STREQ(LLM_MessageType(t.first), t.second) << t.first;
}

// Runs the whole plugin for each test against a copied simulator folder and a local server in
// place of Gemini. Tests set the answer in gemini_, send a message through the pipeline, wait for
// the service to go idle and then look at the queue, the radio log or the recorded requests. Much
// of the state is in the plugin's globals, which outlive the fixture object, so SetUp and TearDown
// both reset it.
class LlmServiceTest : public HostTest {
protected:
    // The order matters. The server must run before its address and certificate file are known,
    // and the environment and settings.ini must be in place before XPluginStart. A failed ASSERT
    // here skips the test body, but TearDown still runs, so it must cope with a half-finished
    // start.
    void SetUp() override {
        root_ = testsupport::copySampleSim("llm");
        // The route and the test share one GeminiState, so a test can change the answer while the
        // server is already running.
        server_.setRoute(standin::geminiRoute(gemini_));
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("gemini-standin"), &error_)) << error_;
        setenv(kGeminiBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kGeminiCaFileEnv, server_.caFile().c_str(), 1);
        // backend=1 and the key reach the plugin through its own settings file and not by setting
        // the globals. The check on llmBackend after the first frame proves that the file was
        // read; without it, a wrong path could leave the model switched off.
        testsupport::writeFile(
            root_ + "/Resources/plugins/Vorlane", "settings.ini",
            "[General]\npluginAutostart=false\n[LLM]\nbackend=1\ngeminiApiKey=" + gemini_->key + "\n");
        startHost(root_, 12, 10.0);
        resetRadio();
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        char name[256], sig[256], desc[256];
        // XPLM expects each of the three buffers to hold 256 characters, and a return value of 1
        // means the plugin has started.
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        // Set only once the start has succeeded, so TearDown does not stop a plugin that never
        // started.
        started_ = true;
        xpsim::runFrame();
        ASSERT_EQ(llmBackend, 1);
        tune(121700);  // ground
    }
    void TearDown() override {
        // Comes first because a test that ended early may have left its answer held with the
        // request time limit at 0. Releasing it lets a waiting request finish before the plugin
        // stops, and the server is stopped only after the plugin that talks to it.
        server_.holdAnswers(false);
        if (started_) XPluginStop();
        server_.stop();
        // The variables belong to the whole test process. Left set, they would send a later test
        // to a server that no longer runs.
        unsetenv(kGeminiBaseUrlEnv);
        unsetenv(kGeminiCaFileEnv);
        llmRequestTimeLimitMs = 8000;
        llmBackend = 0;
        geminiApiKey[0] = '\0';
        resetRadio();
        HostTest::TearDown();
    }
    // Brings the radio back to silence and the flight to the state the tests begin from. The table
    // tests call it for each row, so queue, log and readback flags never carry over. It leaves the
    // frequencies and the flight plan alone; a test that changes those has to put them right
    // itself, as the vacate test does with the arrival ground frequency.
    static void resetRadio() {
        pipeline.clear();
        outputDialogues.clear();
        frequencyBusyUntil = readbackOpenedAt = pilotSpeechEndTime = radioBusySince = 0.0f;
        readbackWinIsOpen = readbackAckCount = readbackMessage = dialogIsOpen = 0;
        pilotObj.isRadioBusy = 0;
        pilotObj.flightPhase = FlightPhase::Departure;
        pilotObj.targetRunwayVacated = 0;
        pilotObj.serviceTerminated = false;
    }
    // The dataref takes kilohertz, so 121700 is 121.700 MHz. The frame that follows gives the
    // plugin a chance to see the new frequency before the test goes on.
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }
    // Counts log entries and not occurrences: an entry that holds the fragment twice counts once.
    // The search is case-sensitive, so "taxi to" and "Taxi to" are different fragments.
    static int loggedCount(const std::string& fragment) {
        int n = 0;
        for (const DialogueEntry& e : outputDialogues)
            if (e.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
    // A ground instruction sent as the exchanges send theirs.
    static void sendTaxi(int id = 300, const char* source = "Ground_RequestTaxiResponse", bool confirm = false) {
        messaggio m = controllerMessage("N738VL, taxi to runway *16L* via alfa", FrequencyFilterType::GROUND, 0);
        // The id decides which message type the model is told. The default 300 counts as
        // TAXI_CLEARANCE, which the check of the request body relies on.
        m.id = id;
        // The pilot's readback is worded differently from the model's usual answer, "Taxi to
        // runway *16L* via alfa, N738VL", so a test can tell whether the service replaced only the
        // controller's text.
        std::snprintf(m.response, sizeof m.response, "Taxi to *16L* via alfa, N738VL");
        m.confirm = confirm;
        pipeline.dispatch(&pilotObj, m, source);
    }
    // The server keeps its requests for the whole test, so a test that sends several messages
    // compares this count with the one taken before.
    int geminiRequests() const {
        int n = 0;
        for (const auto& r : server_.requests()) n += r.path == standin::kGeminiPath ? 1 : 0;
        return n;
    }

    std::string root_, error_;
    bool started_ = false;
    standin::SpeechServer server_;
    std::shared_ptr<standin::GeminiState> gemini_ = std::make_shared<standin::GeminiState>();
};

TEST_F(LlmServiceTest, TheContextCarriesTheFlightsFactsAndTheWeather) {
    std::string error;
    // 29.92 inches of mercury times 33.8639 is about 1013.2 hPa, expected as 1013. On the next
    // line, 5 statute miles are 8046.72 m, expected as 8046, so the fraction is cut off and not
    // rounded.
    ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/barometer_sealevel_inhg", {29.92}, &error));
    ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/visibility_reported_sm", {5.0}, &error));
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    std::strcpy(pilotObj.departureRunway, "    ");
    pilotObj.plannedFL = 240;
    pilotObj.squawk = 4621;
    pilotObj.sids.clear();  // the fixture keeps the flight from test to test
    pilotObj.AddSid("BANGR9", "BANGR9", 47.0f, -122.0f, true);
    pilotObj.numeroDiSidTrovate = 1;
    pilotObj.selectedSID = 0;
    pilotObj.numeroDiStarTrovate = 1;
    // Only one STAR is recorded, so index 3 lies outside the list. The context must then leave the
    // field empty instead of reading beyond the entries.
    pilotObj.selectedSTAR = 3;  // no such STAR
    cachedWindSpeed = 12;
    cachedWindHeading = 250;
    messaggio m = controllerMessage("N738VL, cleared to #KPDX#", FrequencyFilterType::DELIVERY, 0);
    m.id = 35;
    const LLMContext c = LLM_BuildContext(pilotObj, m);
    EXPECT_STREQ(c.callsign, "N738VL");
    EXPECT_STREQ(c.airport, "KSEA");
    EXPECT_STREQ(c.runway, "") << "four blanks are no runway";
    EXPECT_STREQ(c.sid, "BANGR9");
    EXPECT_STREQ(c.star, "");
    EXPECT_STREQ(c.destination, "KPDX");
    EXPECT_EQ(c.altitude, 240) << "an empty plan gives the planned level";
    EXPECT_EQ(c.squawk, 4621);
    EXPECT_EQ(c.qnh, 1013);
    EXPECT_EQ(c.visibility_m, 8046);
    EXPECT_EQ(c.windSpeed, 12);
    EXPECT_EQ(c.windHeading, 250);
    EXPECT_STREQ(c.messageType, "IFR_CLEARANCE");
    EXPECT_STREQ(c.templatePhrase, "N738VL, cleared to #KPDX#");
    // With an entry in the flight plan, its level 90 takes the place of the planned level 240 that
    // was reported while the plan was empty.
    pilotObj.AddToFlightPlan(47.5f, -122.3f, "SEA", 2, 3, 90, 0, ' ', 0, ' ');
    EXPECT_EQ(LLM_BuildContext(pilotObj, m).altitude, 90) << "the first entry's level";

    // Weather another plugin wrote that is no number, or too large for one, leaves its field 0.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12}) {
        SCOPED_TRACE(bad);
        // Converting NaN, an infinity or an out-of-range double to an integer is undefined in C++,
        // so the value has to be tested before the conversion. 1e12 is finite, but as miles it
        // gives about 1.6e15 m, far beyond 32 bits. The result must be 0, not the largest value
        // that fits.
        ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/barometer_sealevel_inhg", {bad}, &error));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/visibility_reported_sm", {bad}, &error));
        const LLMContext w = LLM_BuildContext(pilotObj, m);
        EXPECT_EQ(w.qnh, 0);
        EXPECT_EQ(w.visibility_m, 0);
    }
    // The wind cache is global; left at 250 at 12, it would appear in the contexts of later tests.
    cachedWindSpeed = cachedWindHeading = 0;
}

// Every phrasing the clearance and taxi handlers write: a value moved to another instruction
// (levels swapped, "expect" said as "climb", the route reversed, another facility) falls
// back; the callsign moved, a greeting added and "maintain" for "climb and maintain" are used.
TEST_F(LlmServiceTest, EveryClearanceAndTaxiPhrasingKeepsItsValuesBound) {
    // Fixes each value the handlers put into their texts, so that the rewrites further down can
    // look for known words such as "via B, A". The texts come from the handlers themselves, so a
    // change in their wording is tested here without copying it into a table.
    CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    pilotObj.arrFullName = "PORTLAND INTL";
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16L");
    pilotObj.sids.clear();  // the fixture keeps the flight from test to test
    pilotObj.AddSid("SUMMA2", "SUMMA2", 47.0f, -122.0f, true);
    pilotObj.numeroDiSidTrovate = 1;
    pilotObj.selectedSID = 0;
    pilotObj.clearedFL = 60;
    pilotObj.squawk = 2345;
    pilotObj.departureAirport.departureFrequency = 124600;
    pilotObj.departureAirport.towerFrequency = 119900;
    pilotObj.runwayCrossings.clear();
    transLevelFLDep = 50;
    std::vector<std::string> texts;
    for (bool feet : {false, true}) {
        // The cleared level is 60. With a transition level of 180 it lies below and is spoken in
        // feet, as 6000; with 50 it lies above and is spoken as a flight level. Both forms must
        // keep their binding.
        transLevelFLDep = feet ? 180 : 50;
        for (int variant = 0; variant < 4; ++variant) {
            for (int extras = 0; extras < 4; ++extras) {
                // Starts each combination from an empty record, or the expect and speed texts of
                // the previous pass would remain. The two low bits of extras then choose the
                // parts: 0 none, 1 the expected level, 2 the speed, 3 both.
                ifrClearanceKept = IFRClearanceKept();
                if (extras & 1)
                    CopyText(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText,
                             "flight level #240# at #SUMMA#");
                if (extras & 2) CopyText(ifrClearanceKept.speedText, sizeof ifrClearanceKept.speedText, "250 knots");
                CopyText(ifrClearanceKept.expectFix, sizeof ifrClearanceKept.expectFix, "BLAKO");
                for (bool greeting : {false, true}) {
                    actualFrequency = 128000;
                    // Together the loops make 2 x 4 x 4 x 2 x 2 = 128 clearance texts, with this
                    // call and the next giving the two forms selected by the second argument. The
                    // taxi loop below adds 2 x 5 = 10.
                    texts.push_back(IFRClearance_ClearanceText(&pilotObj, true, variant, greeting));
                    texts.push_back(IFRClearance_ClearanceText(&pilotObj, false, variant, greeting));
                }
            }
        }
    }
    for (double tuned : {128000.0, 119900.0})  // contact tower, or report ready on the tower's frequency
        for (int variant = 0; variant < 5; ++variant) {
            actualFrequency = tuned;
            texts.push_back(ComposeTaxiClearance(&pilotObj, "B, A", variant).text);
        }
    // std::unique removes only neighbouring duplicates, so the texts are sorted first.
    // Combinations that lead to the same wording are then tested once, and the count of applied
    // rewrites means distinct texts.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());

    // Makes a rewrite from a regular expression and its replacement. The returned function copies
    // both strings, because it is stored in the table and called long after this call has ended. A
    // text without the pattern comes back unchanged.
    auto replaced = [](const std::string& from, const std::string& to) {
        return [from, to](const std::string& t) { return std::regex_replace(t, std::regex(from), to); };
    };
    // Turns "N738VL, taxi to ..." into "Taxi to ... N738VL". Text that does not begin with the
    // callsign is returned as it is. The cast to unsigned char is needed because toupper is
    // undefined for negative character values.
    auto callsignMoved = [](const std::string& t) {
        const std::string head = "N738VL, ";
        if (t.compare(0, head.size(), head) != 0) return t;
        std::string rest = t.substr(head.size());
        rest[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        return rest + " N738VL";
    };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> rewrite;
        bool used;
    } rewrites[] = {
        {"levels swapped", standin::swappedLevels, false},
        {"expect said as climb", replaced("([Ee])xpect flight", "$1limb flight"), false},
        {"the route reversed", replaced("via B, A", "via A, B"), false},
        {"ground for tower", replaced("tower", "ground"), false},
        {"the callsign moved", callsignMoved, true},
        {"a greeting added", [](const std::string& t) { return t + " Good day."; }, true},
        {"maintain for climb and maintain", replaced("Climb and maintain", "Maintain"), true},
    };
    for (const auto& r : rewrites) {
        int applied = 0;
        for (const std::string& t : texts) {
            const std::string phrase = r.rewrite(t);
            // An unchanged text says nothing about the rewrite, and would pass the check even
            // where a refusal is expected, so it is skipped and not counted.
            if (phrase == t) continue;
            ++applied;
            messaggio m = controllerMessage(t.c_str(), FrequencyFilterType::DELIVERY, 0);
            // Unlike contextFor, this context carries the live flight: its runway, SID, squawk and
            // destination. The phrase must therefore be judged correctly with those facts filled
            // in too. On failure, LLM_PhraseProblem adds the reason the check gives.
            EXPECT_EQ(LLM_ValidatePhrase(phrase.c_str(), LLM_BuildContext(pilotObj, m)), r.used)
                << r.name << "\n  " << t << "\n  " << phrase << "\n  "
                << LLM_PhraseProblem(phrase.c_str(), LLM_BuildContext(pilotObj, m));
        }
        // Stops a rewrite from passing without testing anything. If the handlers' wording changed
        // so that a pattern no longer matched, applied would drop to 0 and this line would fail.
        EXPECT_GE(applied, 4) << r.name;
    }
    ifrClearanceKept = IFRClearanceKept();
}

TEST_F(LlmServiceTest, AcceptedRejectedAndFailedAnswersInTheRadioLog) {
    // Shortens the wait in the row whose answer never comes in time; the other rows are answered
    // at once.
    llmRequestTimeLimitMs = 1000;
    struct Case {
        const char* name;
        void (*serve)(standin::GeminiState&, standin::SpeechServer&);
        const char* logged;
    };
    // The log shows the station name in front and no marker characters. The fallback rows share
    // this line because they all end in the controller's own words, whatever went wrong with the
    // answer.
    const char* own = "Seattle Tacoma Intl Ground: N738VL, taxi to runway 16L via alfa";
    const Case cases[] = {
        {"accepted",
         [](standin::GeminiState& g, standin::SpeechServer&) { g.answer("Taxi to runway *16L* via alfa, N738VL"); },
         "Seattle Tacoma Intl Ground: Taxi to runway 16L via alfa, N738VL"},
        {"the route said before the runway",
         [](standin::GeminiState& g, standin::SpeechServer&) { g.answer("N738VL, via alfa, taxi to runway *16L*"); },
         own},
        {"runway markers lost",
         [](standin::GeminiState& g, standin::SpeechServer&) { g.answer("N738VL, taxi to runway 16L via alfa"); }, own},
        {"parking added",
         [](standin::GeminiState& g, standin::SpeechServer&) {
             g.answer("N738VL, taxi to runway *16L* via alfa from parking A1");
         },
         own},
        {"nine characters", [](standin::GeminiState& g, standin::SpeechServer&) { g.answer("N738VL ok"); }, own},
        {"HTTP 500", [](standin::GeminiState& g, standin::SpeechServer&) { g.fail(500, "{\"error\":{\"code\":500}}"); },
         own},
        {"HTTP 429", [](standin::GeminiState& g, standin::SpeechServer&) { g.fail(429, "quota"); }, own},
        {"malformed body",
         [](standin::GeminiState& g, standin::SpeechServer&) { g.raw("{\"candidates\": [{\"content\": "); }, own},
        {"no answer in time",
         [](standin::GeminiState& g, standin::SpeechServer& s) {
             // The held answer is one that the first row accepts, so only the time limit can be
             // the cause of the fallback in this row.
             g.answer("Taxi to runway *16L* via alfa, N738VL");
             s.holdAnswers(true);
         },
         own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetRadio();
        c.serve(*gemini_, server_);
        const int before = geminiRequests();
        sendTaxi();
        EXPECT_TRUE(pipeline.isEmpty()) << "the service holds the message";
        EXPECT_TRUE(LLM_HoldsMessages());
        ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
        server_.holdAnswers(false);
        // Exactly one request for each message, also after HTTP 500, HTTP 429, a cut-off body or a
        // timeout: a failure leads to the fallback and not to a second try.
        EXPECT_EQ(geminiRequests(), before + 1);
        ASSERT_EQ(pipeline.size(), 1) << "queued exactly once";
        EXPECT_STREQ(pipeline.peekNext().response, "Taxi to *16L* via alfa, N738VL") << "the readback is kept";
        // Gives the radio two simulated seconds to take the message from the queue and write it to
        // the log, where the count must be one and not merely more than zero.
        xpsim::runSeconds(2.0);
        EXPECT_EQ(loggedCount(c.logged), 1);
        EXPECT_EQ(loggedCount("Gemini test"), 0) << "no test suffix on a phrase";
    }

    // The key travels in its header, never in the address; the body carries the template.
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    const auto& last = requests.back();
    EXPECT_EQ(last.path, standin::kGeminiPath);
    EXPECT_EQ(last.headers.at("x-goog-api-key"), gemini_->key);
    EXPECT_EQ(last.headers.at("content-type"), "application/json");
    // The context is sent as JSON text inside a JSON string, so its quotes are escaped in the
    // body. The C++ literal escapes them again: what is written here as three backslashes and a
    // quote is one backslash and a quote in the request.
    EXPECT_NE(last.body.find("\\\"templatePhrase\\\":\\\"N738VL, taxi to runway *16L* via alfa\\\""),
              std::string::npos);
    EXPECT_NE(last.body.find("\\\"messageType\\\":\\\"TAXI_CLEARANCE\\\""), std::string::npos);
    // Reads the whole simulator log of the test, failed requests included, since an error message
    // is a likely place for a key to slip out.
    for (const std::string& l : xpsim::logLines()) EXPECT_EQ(l.find(gemini_->key), std::string::npos) << l;
}

// The prompt variant of each request is drawn from the plugin's seeded generator when the
// message is sent: the same seed asks the model the same questions in the same order.
TEST_F(LlmServiceTest, ThePromptVariantsRepeatWithTheSeed) {
    gemini_->answer("N738VL, via alfa, taxi to runway *16L*");
    // Seeds the generator, sends the same message eight times and returns a hash of each request
    // body. Waiting after each message keeps the requests in sending order, so the last recorded
    // one belongs to the message just sent. The hashes are compared only within one run of the
    // program, which is as far as std::hash promises equal results.
    auto round = [&] {
        Random_Seed(7);
        std::vector<size_t> bodies;  // each request's body, hashed (a body is pages long)
        for (int i = 0; i < 8; ++i) {
            resetRadio();
            sendTaxi();
            EXPECT_TRUE(LLM_WaitIdle(kWaitMs));
            bodies.push_back(std::hash<std::string>{}(server_.requests().back().body));
        }
        return bodies;
    };
    const std::vector<size_t> first = round();
    EXPECT_EQ(round(), first);
    // Without this, a prompt that never varied would also satisfy the repeat check above.
    EXPECT_GT(std::set<size_t>(first.begin(), first.end()).size(), 1u) << "the variants change the request";
}

TEST_F(LlmServiceTest, WithoutAKeyOrABackendNothingIsAsked) {
    // The backend stays selected and only the key is empty. The message must still come out of the
    // service, unchanged and without a request.
    geminiApiKey[0] = '\0';
    sendTaxi();
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    EXPECT_EQ(geminiRequests(), 0);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_STREQ(pipeline.peekNext().text, "N738VL, taxi to runway *16L* via alfa");

    pipeline.clear();
    llmBackend = 0;
    messaggio m = controllerMessage("N738VL, hold position", FrequencyFilterType::GROUND, 0);
    // False means that the service has not taken the message and the caller must queue it. The
    // size of 1 after the dispatch shows that the refused call queued nothing itself.
    EXPECT_FALSE(LLM_DispatchEnhance(&pilotObj, m, "test"));
    pipeline.dispatch(&pilotObj, m, "test");
    EXPECT_EQ(pipeline.size(), 1) << "queued straight away";
}

TEST_F(LlmServiceTest, ALateAnswerAfterAResetIsDroppedWithItsMessage) {
    gemini_->answer("Taxi to runway *16L* via alfa, N738VL");
    server_.holdAnswers(true);
    // With the limit at 0, the test and not the clock decides when the answer arrives, so the
    // reset is sure to fall while the request is still open.
    llmRequestTimeLimitMs = 0;
    sendTaxi();
    EXPECT_TRUE(LLM_HoldsMessages());
    // The new flight begins while the model is still answering.
    LLM_IncrementGeneration();
    // Clearing the queue cannot reach the held message, which is with the service and not in the
    // pipeline. Raising the generation is what disowns it; both steps are needed to leave nothing
    // of the old flight.
    pipeline.clear();
    EXPECT_FALSE(LLM_HoldsMessages()) << "a message of the old flight keeps nothing busy";
    server_.holdAnswers(false);
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    // The model was really asked, so the empty queue below comes from dropping the answer and not
    // from a request that was never sent.
    EXPECT_EQ(geminiRequests(), 1);
    EXPECT_TRUE(pipeline.isEmpty());
    xpsim::runSeconds(3.0);
    EXPECT_EQ(loggedCount("taxi to runway"), 0);

    // The next flight's messages are rephrased as before.
    sendTaxi();
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    EXPECT_EQ(pipeline.size(), 1);
}

TEST_F(LlmServiceTest, AStaleVacateInstructionIsDropped) {
    // The answer equals the controller's text, so it does not matter here whether the phrase is
    // accepted or replaced; only whether the message is queued or dropped.
    gemini_->answer("N738VL, vacate left when able, contact ground");
    struct Case {
        const char* name;
        void (*set)(pilot&);
        bool shown;
    };
    const Case cases[] = {
        {"still on the runway", [](pilot&) {}, true},
        {"phase past landing", [](pilot& p) { p.flightPhase = FlightPhase::Arrival; }, false},
        {"runway already vacated", [](pilot& p) { p.targetRunwayVacated = 1; }, false},
        {"already on the arrival ground", [](pilot& p) { p.arrivalAirport.groundFrequency = p.actualFrequency; },
         false},
        {"service terminated", [](pilot& p) { p.serviceTerminated = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetRadio();
        pilotObj.flightPhase = FlightPhase::Landing;
        // resetRadio does not touch this frequency, and the row "already on the arrival ground"
        // sets it to the tuned one. Without this line, that value would also drop the message in
        // the row after it.
        pilotObj.arrivalAirport.groundFrequency = 0.0;
        messaggio m =
            controllerMessage("N738VL, vacate left when able, contact ground", FrequencyFilterType::GROUND, 0);
        m.id = 790;
        pipeline.dispatch(&pilotObj, m, "Tower_RunwayVacated");
        // The change comes after the dispatch and before the wait. A check made only when the
        // message is sent would find nothing stale, so the service has to look at the flight again
        // when it hands the message back.
        c.set(pilotObj);  // what happened while the model answered
        ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
        EXPECT_EQ(pipeline.size(), c.shown ? 1 : 0);
    }
}

TEST_F(LlmServiceTest, EveryMessageReachesTheQueueOnceWhenTheWorkerStops) {
    gemini_->answer("Taxi to runway *16L* via alfa, N738VL");
    server_.holdAnswers(true);
    llmRequestTimeLimitMs = 0;
    // The three messages have the same text and are told apart by their ids alone, which later
    // prove that none was lost, doubled or reordered.
    for (int id : {300, 301, 302}) sendTaxi(id);
    EXPECT_TRUE(pipeline.isEmpty());
    // The plugin is disabled: every worker stops, dropping what it had not handed back.
    BackgroundJobs_StopAll();
    // Stopping the workers does not queue anything by itself as far as this test relies on it; the
    // main thread's pass collects what was left and returns it with the controller's own words, in
    // the order sent.
    LLM_ProcessQueueMainThread();
    ASSERT_EQ(pipeline.size(), 3);
    for (int id : {300, 301, 302}) {
        const messaggio m = pipeline.dequeueNext();
        EXPECT_EQ(m.id, id);
        EXPECT_STREQ(m.text, "N738VL, taxi to runway *16L* via alfa");
    }
    EXPECT_FALSE(LLM_HoldsMessages());
    server_.holdAnswers(false);

    // A later message starts the worker again.
    sendTaxi();
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    ASSERT_EQ(pipeline.size(), 1);
    // The model's wording, and not the template, shows that the restarted worker asked again
    // instead of merely passing the message through.
    EXPECT_STREQ(pipeline.peekNext().text, "Taxi to runway *16L* via alfa, N738VL");
}

TEST_F(LlmServiceTest, ASlowModelKeepsTheRadioBusyPastTheSafetyNet) {
    gemini_->answer("Taxi to runway *16L* via alfa, N738VL");
    server_.holdAnswers(true);
    llmRequestTimeLimitMs = 0;
    // The last argument asks for a readback, so the exchange is not over when the controller has
    // spoken. That lets the end of the test check that the delay has not broken the step that
    // follows.
    sendTaxi(300, "Ground_RequestTaxiResponse", true);
    // 45 simulated seconds go well past the 30-second safety net. If the net ignored the held
    // message, it would free the radio here and another call could cut into the exchange.
    xpsim::runSeconds(45.0);
    EXPECT_EQ(pilotObj.isRadioBusy, 1) << "the 30 s safety net waits for the model";
    EXPECT_TRUE(LLM_HoldsMessages());
    server_.holdAnswers(false);
    ASSERT_TRUE(LLM_WaitIdle(kWaitMs));
    xpsim::runSeconds(1.0);
    EXPECT_EQ(loggedCount("Taxi to runway 16L via alfa, N738VL"), 1);
    EXPECT_TRUE(pipeline.isWaitingForConfirm()) << "the exchange goes on to its readback";
    EXPECT_EQ(readbackWinIsOpen, 1);
}

}  // namespace file_LlmServiceTest
