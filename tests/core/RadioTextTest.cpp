// The spoken-text markup (what is shown, what is spoken), the speaker label, and the radio
// log's wrapping, time stamps, cap and button entries.
#include "HostFixture.h"

#include "base/Pilot.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"

#include "XPLMGraphics.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace file_RadioTextTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

TEST(SpokenMarkup, DisplayAndSpeechTexts) {
    struct Case {
        const char* text;
        bool point;  // pointInsteadDecimal
        const char* display;
        const char* speech;
    };
    const Case cases[] = {
        {"Contact tower on #118.5#, runway *27L*", false, "Contact tower on 118.5, runway 27L",
         "Contact tower on one one eight decimal five , runway two seven left "},
        {"#118.5#", true, "118.5", "one one eight point five "},
        {"*09C* *16R* #39#", false, "09C 16R 39", "zero niner center  one six right  tree niner "},
        {"#C# #L# #R#", false, "C L R", "charlie  lima  romeo "},
        // A runway's T (the true-heading runways of the far north) is "true"; a taxiway T is "tango".
        {"runway *06T*", false, "runway 06T", "runway zero six true "},
        {"*24T* #T# *27L*", false, "24T T 27L", "two four true  tango  two seven left "},
        {"Taxi via #T1#, T to *06T*", false, "Taxi via T1, T to 06T", "Taxi via tango one , T to zero six true "},
        {"@KLM@ 123", false, "KLM 123", "kilo lima mike  123"},
        {"#abcdefghijklm#", false, "abcdefghijklm",
         "alfa bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "},
        {"#NOPQRSTUVWYZ#", false, "NOPQRSTUVWYZ",
         "november oscar papa quebec romeo sierra tango uniform victor whiskey yankee zulu "},
        // The first '-' of the speech text is fixed, a second x-ray keeps its hyphen.
        {"#X1# #X#", false, "X1 X", "x ray one  x-ray "},
        {"RUNWAY_09-L", false, "RUNWAY 09 L", "RUNWAY 09 L"},
        {"squawk #12", false, "squawk 12", "squawk one two "},
        // Inside a span only the first '_' (and '/') of each text becomes a blank.
        {"#FL_350_#", false, "FL 350_", "foxtrot lima  tree five zero _"},
        {"#A/B# C/D", false, "A B C/D", "alfa  bravo  C/D"},
        {"'wind' #270#", false, "wind 270", "'wind' two seven zero "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pointInsteadDecimal = c.point;
        const SpokenText out = ExpandSpokenMarkup(c.text);
        EXPECT_EQ(out.display, c.display);
        EXPECT_EQ(out.speech, c.speech);
    }
    pointInsteadDecimal = false;
}

TEST(SpokenMarkup, AVeryLongTextStopsNearTwoKilobytes) {
    const std::string digits(600, '9');  // "niner " is 6 characters each
    const SpokenText out = ExpandSpokenMarkup(("#" + digits + "#").c_str());
    EXPECT_LE(out.speech.size(), 2048u);
    EXPECT_GT(out.speech.size(), 2039u);
    EXPECT_LT(out.display.size(), 600u);
}

TEST(SpeakerLabel, NamesWhoSpeaks) {
    std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
    std::snprintf(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle #Tacoma# Intl");
    // An airport with its own ground frequency: ground's words are labelled "Ground".
    pilotObj.departureAirport.groundFrequency = 121700.0;
    actualFrequencyName = "GROUND";
    struct Case {
        bool pilot, ambient;
        FrequencyFilterType filter;
        const char* label;
    };
    const Case cases[] = {
        {true, false, FrequencyFilterType::TOWER, "N738VL"},
        {false, false, FrequencyFilterType::CENTER, "Seattle Center"},
        {false, false, FrequencyFilterType::TOWER, "Seattle Tacoma Intl Tower"},
        {false, false, FrequencyFilterType::ALL, "Seattle Tacoma Intl Ground"},
        {false, true, FrequencyFilterType::TOWER, "Speedbird 12"},
    };
    for (const Case& c : cases) {
        messaggio m = kEmptyMessage;
        m.isPilot = c.pilot;
        m.ambient = c.ambient;
        std::snprintf(m.ambientSpeaker, sizeof m.ambientSpeaker, "Speedbird 12");
        m.frequencyFilter = c.filter;
        char label[128];
        BuildSpeakerLabel(m, label);
        EXPECT_STREQ(label, c.label);
    }
    actualFrequencyName.clear();
    pilotObj.departureAirport.groundFrequency = 0.0;
}

// The arrival's approach is the arrival airport's, and so are its tower and ground once the
// flight has been handed to that tower; before, tower and ground are the departure's.
TEST(SpeakerLabel, TheArrivalsControllersSpeakForTheArrivalAirport) {
    std::snprintf(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle Tacoma Intl");
    pilotObj.arrFullName = "PORTLAND INTL";
    pilotObj.departureAirport.groundFrequency = 121700.0;
    actualFrequencyName = "GROUND";
    pilotObj.flightPhase = FlightPhase::Enroute;  // the landing hand-off comes en route
    pilotObj.onGround = 0;
    struct Case {
        FrequencyFilterType filter;
        bool handedToArrivalTower;
        const char* label;
    };
    const Case cases[] = {
        {FrequencyFilterType::APPROACH, false, "PORTLAND INTL Approach"},
        {FrequencyFilterType::TOWER, false, "Seattle Tacoma Intl Tower"},
        {FrequencyFilterType::ALL, false, "Seattle Tacoma Intl Ground"},
        {FrequencyFilterType::TOWER, true, "PORTLAND INTL Tower"},
        {FrequencyFilterType::ALL, true, "PORTLAND INTL Ground"},
    };
    for (const Case& c : cases) {
        pilotObj.HandoffTorreComunicato = c.handedToArrivalTower;
        messaggio m = kEmptyMessage;
        m.frequencyFilter = c.filter;
        char label[128];
        BuildSpeakerLabel(m, label);
        EXPECT_STREQ(label, c.label) << static_cast<int>(c.filter) << " handed " << c.handedToArrivalTower;
    }
    // No arrival airport named: the departure's name stays.
    pilotObj.arrFullName.clear();
    messaggio m = kEmptyMessage;
    m.frequencyFilter = FrequencyFilterType::APPROACH;
    char label[128];
    BuildSpeakerLabel(m, label);
    EXPECT_STREQ(label, "Seattle Tacoma Intl Approach");
    pilotObj.HandoffTorreComunicato = false;
    actualFrequencyName.clear();
    pilotObj.departureAirport.groundFrequency = 0.0;
    pilotObj.flightPhase = FlightPhase::Departure;
}

// Who speaks on a message heard on whatever is tuned: the Center's name on a Center
// frequency and, in the air, on the sector just left (a sector change's hand-off); the
// destination's controllers from the approach on.
TEST(SpeakerLabel, TheCenterEnRouteAndTheDestinationOnArrival) {
    std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Oakland Center");
    std::snprintf(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle Tacoma Intl");
    pilotObj.arrFullName = "Fresno Air Terminal";
    struct Case {
        FlightPhase phase;
        int onGround;
        FrequencyFilterType filter;
        const char* tuned;
        const char* label;
    };
    const Case cases[] = {
        {FlightPhase::Enroute, 0, FrequencyFilterType::ALL, "CENTER", "Oakland Center"},
        {FlightPhase::Enroute, 0, FrequencyFilterType::ALL, "NONE", "Oakland Center"},
        {FlightPhase::Departure, 1, FrequencyFilterType::ALL, "TOWER", "Seattle Tacoma Intl Tower"},
        {FlightPhase::Departure, 1, FrequencyFilterType::ALL, "NONE", "Seattle Tacoma Intl None"},
        {FlightPhase::Approach, 0, FrequencyFilterType::APPROACH, "APPROACH", "Fresno Air Terminal Approach"},
        {FlightPhase::Landing, 0, FrequencyFilterType::TOWER, "TOWER", "Fresno Air Terminal Tower"},
        {FlightPhase::Arrival, 1, FrequencyFilterType::ALL, "GROUND", "Fresno Air Terminal Ground"},
    };
    pilotObj.departureAirport.groundFrequency = 121700.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pilotObj.flightPhase = c.phase;
        pilotObj.onGround = c.onGround;
        actualFrequencyName = c.tuned;
        messaggio m = kEmptyMessage;
        m.frequencyFilter = c.filter;
        char label[128];
        BuildSpeakerLabel(m, label);
        EXPECT_STREQ(label, c.label);
    }
    actualFrequencyName.clear();
    pilotObj.departureAirport.groundFrequency = 0.0;
    pilotObj.flightPhase = FlightPhase::Departure;
    pilotObj.onGround = 0;
    pilotObj.arrFullName.clear();
    pilotObj.nomeFreqCenter[0] = '\0';
}

// The radio log on a UI of a given width (one monitor).
class RadioLogTest : public ::testing::Test {
protected:
    void startWithWidth(int width) {
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = testsupport::makeTempDir("radiolog");
        o.monitors = {xpsim::Monitor{0, 1080, width, 0}};
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
    }
    void SetUp() override {
        outputDialogues.clear();
        startWithWidth(1920);
    }
    void TearDown() override {
        outputDialogues.clear();
        radioLogAnimProgress = 1.0f;
        xpsim::stop();
    }
    static DialogueEntry buttonEntry(bool action) {
        DialogueEntry e{};
        e.text = action ? "actions" : "readback";
        e.isActionEntry = action;
        e.hasReadbackButtons = !action;
        return e;
    }
    static constexpr size_t kStamp = 9;  // "HH:MM:SS "
};

TEST_F(RadioLogTest, WrapsWordsStampsEveryLineAndLabelsTheFirst) {
    startWithWidth(389);  // 50 characters a line
    std::string text;
    for (int i = 0; i < 12; ++i) text += "abcdefghi ";  // 120 characters of 9-letter words
    AddToDialogArray(text, "Seattle Tower");
    ASSERT_GE(outputDialogues.size(), 3u);
    const std::string& first = outputDialogues[0].text;
    EXPECT_EQ(first.substr(kStamp, 15), "Seattle Tower: ");
    EXPECT_EQ(outputDialogues[0].prefLen, static_cast<int>(kStamp + 15));
    std::string words;
    for (const DialogueEntry& e : outputDialogues) {
        EXPECT_EQ(e.text[2], ':');
        EXPECT_EQ(e.text[8], ' ');
        const size_t prefix = kStamp + (&e == &outputDialogues[0] ? 15 : 0);
        EXPECT_LE(e.text.size() - prefix, 50u) << e.text;
        words += e.text.substr(prefix) + " ";
    }
    EXPECT_EQ(words, text) << "every word once, in order";
    EXPECT_EQ(outputDialogues[1].prefLen, 0);

    // A null and an empty speaker are the same: no label.
    outputDialogues.clear();
    AddToDialogArray("roger", nullptr);
    AddToDialogArray("roger", "");
    ASSERT_EQ(outputDialogues.size(), 2u);
    EXPECT_EQ(outputDialogues[0].text.substr(kStamp), "roger");
    EXPECT_EQ(outputDialogues[1].prefLen, 0);

    // Only blanks: no line, but the log slides back in.
    radioLogAnimProgress = 0.5f;
    radioLogAnimDir = -1;
    AddToDialogArray("    ", "Tower");
    EXPECT_EQ(outputDialogues.size(), 2u);
    EXPECT_EQ(radioLogAnimDir, 1);
}

// Lines are wrapped by their drawn width at the text scale as well as by the count of
// characters: at 1280 px and 150 % the count alone gives lines half again as wide as the
// screen. Each line ends before the expand triangle (10 px in from the right edge, 20
// units wide), and the last one leaves room for the Readback and Say again buttons; a
// transmission that fits the Part's count keeps its one line.
TEST_F(RadioLogTest, WrapsToTheDrawnWidthAtTheTextScaleLeavingRoomForTheAnswers) {
    const std::string clearance =
        "N738VL, cleared to Portland International airport via the SUMMA2 departure, runway 16L, then as "
        "filed. Climb via SID, maintain 5000, expect FL240 10 minutes after departure. Departure frequency "
        "119.200, squawk 2345.";
    struct Case {
        int width, scalePercent;
        size_t lines;  // 0: as many as the width takes
    };
    const Case cases[] = {{1920, 100, 1}, {1920, 150, 0}, {1280, 100, 0}, {1280, 150, 0}, {1024, 300, 0}};
    const auto measure = [](const std::string& t) {
        return XPLMMeasureString(xplmFont_Proportional, t.c_str(), static_cast<int>(t.size()));
    };
    const int savedScale = osdTextScalePercent;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.scalePercent) + " %");
        startWithWidth(c.width);
        outputDialogues.clear();
        osdTextScalePercent = c.scalePercent;
        const float s = static_cast<float>(c.scalePercent) / 100.0f;
        AddToDialogArray(clearance, "Seattle Delivery");
        ASSERT_FALSE(outputDialogues.empty());
        if (c.lines) {
            EXPECT_EQ(outputDialogues.size(), c.lines);
        }
        const float textStart = static_cast<float>(static_cast<int>(5.0f / s)) * s;
        const float triangle = static_cast<float>(c.width) - 10.0f - 20.0f * s;
        const float answers = (6.0f + measure("Readback") + 12.0f + measure("Say again")) * s;
        std::string words;
        for (const DialogueEntry& e : outputDialogues) {
            const float end = textStart + measure(e.text) * s;
            EXPECT_LT(end, triangle) << e.text;
            if (&e == &outputDialogues.back()) {
                EXPECT_LT(end + answers, triangle) << "room for the answers";
            }
            const size_t prefix = kStamp + (&e == &outputDialogues.front() ? std::strlen("Seattle Delivery: ") : 0);
            words += (words.empty() ? "" : " ") + e.text.substr(prefix);
        }
        EXPECT_EQ(words, clearance) << "every word once, in order";
    }
    osdTextScalePercent = savedScale;
}

TEST_F(RadioLogTest, AFirstWordWiderThanALineKeepsItsSpeakerLabel) {
    startWithWidth(389);
    const std::string longWord(80, 'W');
    AddToDialogArray(longWord + " then more", "Seattle Tower");
    ASSERT_EQ(outputDialogues.size(), 2u);
    const DialogueEntry& first = outputDialogues[0];
    EXPECT_EQ(first.text.substr(kStamp), "Seattle Tower: " + longWord);
    EXPECT_LE(first.prefLen, static_cast<int>(first.text.size()));
    EXPECT_EQ(outputDialogues[1].text.substr(kStamp), "then more");
}

TEST_F(RadioLogTest, CapDropsTheOldestLinesAndKeepsButtonEntriesLast) {
    for (int i = 0; i < 200; ++i) AddToDialogArray("line " + std::to_string(i), nullptr);
    outputDialogues.push_back(buttonEntry(true));
    startWithWidth(389);
    AddToDialogArray(std::string(60, 'a') + " " + std::string(10, 'b'), nullptr);  // two lines
    ASSERT_EQ(outputDialogues.size(), 200u);
    EXPECT_EQ(outputDialogues.front().text.substr(kStamp), "line 3");
    EXPECT_TRUE(outputDialogues.back().isActionEntry);
    EXPECT_EQ(outputDialogues[197].text.substr(kStamp), std::string(60, 'a'));

    // A log full of button entries takes nothing new and keeps them all.
    outputDialogues.clear();
    for (int i = 0; i < 200; ++i) outputDialogues.push_back(buttonEntry(i % 2 == 0));
    AddToDialogArray("dropped", nullptr);
    ASSERT_EQ(outputDialogues.size(), 200u);
    for (const DialogueEntry& e : outputDialogues) EXPECT_EQ(e.text.find("dropped"), std::string::npos);
}

TEST_F(RadioLogTest, ErasingActionEntriesKeepsTheReadbackHitRects) {
    AddToDialogArray("Taxi via alfa", "Ground");
    outputDialogues.push_back(buttonEntry(false));
    outputDialogues.push_back(buttonEntry(true));
    const int tags[] = {300, 400, 301, 418, 303};
    radioBoxButtonCount = 0;
    for (int tag : tags) radioBoxButtons[radioBoxButtonCount++] = RadioBoxButton{0, 0, 0, 0, tag};
    RadioBox_EraseActionEntries();
    ASSERT_EQ(radioBoxButtonCount, 3);
    EXPECT_EQ(radioBoxButtons[0].tag, 300);
    EXPECT_EQ(radioBoxButtons[1].tag, 301);
    EXPECT_EQ(radioBoxButtons[2].tag, 303);
    ASSERT_EQ(outputDialogues.size(), 2u);
    EXPECT_TRUE(outputDialogues.back().hasReadbackButtons);

    readbackWinIsOpen = 1;
    readbackMessage = 300;
    RadioLog_ClearReadbackButtons(true);
    EXPECT_FALSE(outputDialogues.back().hasReadbackButtons);
    EXPECT_EQ(readbackWinIsOpen, 0);
    EXPECT_EQ(readbackMessage, 0);
    EXPECT_EQ(radioBoxButtonCount, 0);
}

}  // namespace

}  // namespace file_RadioTextTest
