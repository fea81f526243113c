// The plugin under the simulated host at a Seattle-Tacoma gate: the first frame reads the
// airport, binds COM1 and picks the Center; messages play only on their tuned facility,
// are heard through the simulator's speech and show in the radio log; an exchange runs
// request, reply, say again and readback; an unanswered readback is reminded at growing
// intervals; the phase watchdog waits for the tower's hand-off.
#include "HostFixture.h"
#include "TaxiExchange.h"

#include "atc/ATCFlowState.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "windows/FileFlightPlanForm.h"

#include <cmath>
#include <cstring>
#include <string>

namespace file_RadioPlayOutTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// The test links to the plugin's entry points directly and calls them as the host would.
// PLUGIN_API gives them C linkage, so declaring them inside a namespace still names the same
// functions.
PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1

int processedCalls = 0;

// The radio state lives in globals that outlast a test, so SetUp clears it before the plugin
// starts and TearDown clears it again after the plugin stops. A global that a new test changes
// belongs here too, or its value leaks into the next test.
void resetRadio() {
    pipeline.clear();
    outputDialogues.clear();
    RadioMonitor_Clear();
    frequencyBusyUntil = readbackOpenedAt = pilotSpeechEndTime = radioBusySince = 0.0f;
    readbackWinIsOpen = readbackAckCount = readbackMessage = dialogIsOpen = 0;
    fileFlightPlanWinIsOpen = 0;
    atcIsResponding = false;
    actualFrequencyName.clear();
    HisotryComunicazioniRadio.clear();
    // A fresh flow state is what lets the tests expect log lines that begin with "Transition:
    // IDLE".
    atcFlow = ATCFlowState{};
    pilotObj.isRadioBusy = 0;
    pilotObj.frequenzaCenter = 0.0;
    pilotObj.frequenzaCenterIsfake = false;
    pilotObj.nomeFreqCenter[0] = '\0';
    pilotObj.flightPhase = FlightPhase::Departure;
    pilotObj.clearedToTakeOff = 0;
    pilotObj.HandoffTorreComunicato = false;
    pilotObj.orarioDiDecollo = 0.0f;
    // Emptying the airport means that the frequencies checked later were read after this reset,
    // not left by an earlier test.
    pilotObj.departureAirport = Parser();
    actualFrequency = previousFrequency = 0.0;
    airborneStart = 0.0f;
    alreadyChecked = false;
    taxiGotCalls = processedCalls = 0;
}

class RadioPlayOutTest : public HostTest {
protected:
    // The order matters: the simulator folder and settings exist before the host starts, and the
    // aircraft's position and tail number are set before the plugin runs its first frame, because
    // that frame reads them.
    void SetUp() override {
        root_ = testsupport::copySampleSim("radio");
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n");
        startHost(root_, 12, 10.0);
        resetRadio();
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        // A failed ASSERT leaves SetUp early, yet GoogleTest still calls TearDown. The flag keeps
        // TearDown from stopping a plugin that never started.
        started_ = true;
        xpsim::runFrame();
    }
    void TearDown() override {
        if (started_) XPluginStop();
        resetRadio();
        HostTest::TearDown();
    }
    // Takes the frequency in kHz, so 121.7 MHz is 121700. The frame afterwards lets the plugin
    // pick up the new value, so callers can check the facility at once.
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }
    // Counts spoken lines that contain the fragment, not occurrences within a line. The match is
    // exact, including case and the doubled spaces left by expanded numbers, and the counts add up
    // over the test.
    static int spokenCount(const std::string& fragment) {
        int n = 0;
        for (const auto& line : xpsim::speechLines())
            if (line.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
    // The same count over the radio log, where numbers stay as digits: "16L" here, "one six left"
    // in speech.
    static int loggedCount(const std::string& fragment) {
        int n = 0;
        for (const DialogueEntry& e : outputDialogues)
            if (e.text.find(fragment) != std::string::npos) ++n;
        return n;
    }

    std::string root_;
    bool started_ = false;
};

TEST_F(RadioPlayOutTest, FirstFrameAtAGateReadsTheAirportBindsCom1AndPicksTheCenter) {
    EXPECT_STREQ(actualAptICAO, "KSEA");
    EXPECT_STREQ(pilotObj.nomeVolo, "N738VL");
    ASSERT_NE(actualFrequencyRef, nullptr);
    const Parser& ksea = pilotObj.departureAirport;
    EXPECT_EQ(ksea.towerFrequency, 119900);
    EXPECT_EQ(ksea.groundFrequency, 121700);
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100) << "KSEA's line of the sample acc.dat";
    EXPECT_STREQ(pilotObj.nomeFreqCenter, "Seattle Center");
    EXPECT_FALSE(pilotObj.frequenzaCenterIsfake);

    struct Case {
        double com1;
        const char* facility;
    };
    // The Center's 125100 comes from the first frame's lookup, while 121500 belongs to no facility
    // and must give "NONE" instead of keeping the previous name.
    const Case cases[] = {{121700, "GROUND"}, {119900, "TOWER"},  {ksea.deliveryFrequency, "DELIVERY"},
                          {118000, "ATIS"},   {125100, "CENTER"}, {121500, "NONE"}};
    for (const Case& c : cases) {
        tune(c.com1);
        EXPECT_EQ(actualFrequency, c.com1);
        EXPECT_EQ(pilotObj.actualFrequencyName, c.facility) << c.com1;
    }
    // A Center sharing the ATIS frequency is the ATIS before take-off, the Center after.
    pilotObj.frequenzaCenter = ksea.atisFrequency;
    tune(ksea.atisFrequency);
    EXPECT_EQ(actualFrequencyName, "ATIS");
    pilotObj.clearedToTakeOff = 1;
    // The frequency has not changed, so this frame shows that the facility is worked out again
    // when the clearance changes, not just on tuning.
    xpsim::runFrame();
    EXPECT_EQ(actualFrequencyName, "CENTER");
}

TEST_F(RadioPlayOutTest, AMessageWaitsForItsFacilityAndIsHeardOnceItIsTuned) {
    tune(121700);  // ground
    // The # and * pairs mark text to be spelled out in speech. The log drops the marks and keeps
    // 119.9 and 16L as written.
    messaggio m = controllerMessage("N738VL, contact tower on #119.9#, runway *16L*", FrequencyFilterType::TOWER, 2);
    m.onProcessed = [](pilot*) { ++processedCalls; };
    pipeline.dispatch(&pilotObj, m, "test");
    // Dispatch takes the radio at once, before any frame has run. The check after three seconds
    // shows it being given back.
    EXPECT_EQ(pilotObj.isRadioBusy, 1);
    xpsim::runSeconds(3.0);
    EXPECT_EQ(spokenCount("contact tower"), 0);
    EXPECT_EQ(loggedCount("contact tower"), 0);
    EXPECT_EQ(pipeline.size(), 1);
    // A positive time shows that the message was put off for another try and not dropped.
    EXPECT_GT(pipeline.peekNext().deferUntil, 0.0f);
    EXPECT_EQ(pilotObj.isRadioBusy, 0) << "the radio is free while the message waits";
    EXPECT_EQ(processedCalls, 0);
    ASSERT_FALSE(RadioMonitor_GetSnapshot().empty());
    EXPECT_NE(RadioMonitor_GetSnapshot().back().find("SKIP ATC   msg=0 TOWER>TOWER cur=GROUND>GROUND"),
              std::string::npos);

    tune(119900);  // tower
    xpsim::runSeconds(1.5);
    // Each marked part expands with a trailing space, so "#119.9#," becomes "one one niner decimal
    // niner ," with a space before the comma.
    EXPECT_EQ(spokenCount("N738VL, contact tower on one one niner decimal niner , runway one six left "), 1);
    EXPECT_EQ(loggedCount("Seattle Tacoma Intl Tower: N738VL, contact tower on 119.9, runway 16L"), 1);
    EXPECT_EQ(processedCalls, 1);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_NE(RadioMonitor_GetSnapshot().back().find("PLAY"), std::string::npos);

    // A message for every facility plays on a frequency no facility uses.
    tune(121500);
    messaggio all = controllerMessage("All stations, #KSEA# information alfa", FrequencyFilterType::ALL, 1);
    pipeline.dispatch(&pilotObj, all, "test");
    xpsim::runSeconds(2.0);
    EXPECT_EQ(spokenCount("All stations, kilo sierra echo alfa  information alfa"), 1);
}

TEST_F(RadioPlayOutTest, AnExchangeRunsRequestReplySayAgainAndReadback) {
    tune(121700);
    RequestTaxi(&pilotObj);
    xpsim::runFrame();
    EXPECT_EQ(spokenCount("Seattle Ground, N738VL, request taxi"), 1);
    EXPECT_TRUE(atcIsResponding);
    // One second falls inside the pilot's speech window. The further 1.5 seconds below take it
    // past the end, and only then may the reply play.
    xpsim::runSeconds(1.0);
    EXPECT_EQ(readbackWinIsOpen, 0) << "the reply waits for the end of the pilot's speech window";
    EXPECT_EQ(spokenCount("taxi to runway"), 0);

    xpsim::runSeconds(1.5);
    EXPECT_EQ(spokenCount("N738VL, taxi to runway one six left  via alfa"), 1);
    EXPECT_FALSE(atcIsResponding);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(readbackWinIsOpen, 1);
    // The prepared readback still carries its * marks, since it goes through the queue later and
    // is expanded for speech there.
    EXPECT_STREQ(response, "Taxi to *16L* via alfa, N738VL");
    ASSERT_FALSE(outputDialogues.empty());
    EXPECT_TRUE(outputDialogues.back().hasReadbackButtons);
    EXPECT_NE(outputDialogues.back().text.find("taxi to runway 16L"), std::string::npos);

    // Nothing else plays while the readback is awaited.
    messaggio other = controllerMessage("N738VL, traffic crossing ahead", FrequencyFilterType::GROUND, 2);
    pipeline.dispatch(&pilotObj, other, "test");
    xpsim::runSeconds(5.0);
    EXPECT_EQ(spokenCount("traffic crossing"), 0);

    // Say again: the pilot asks, then the reply plays again and is held again.
    pipeline.onSayAgain();
    xpsim::runSeconds(10.0);
    EXPECT_EQ(spokenCount("traffic crossing"), 1);
    // The request has one of three wordings. None contains another, so a sum of 1 means that
    // exactly one was spoken.
    EXPECT_TRUE(spokenCount("Say again, N738VL") + spokenCount("Say again last transmission, N738VL") +
                    spokenCount("Repeat last, N738VL") ==
                1);
    // The count includes the first playing, so 2 means one repeat.
    EXPECT_EQ(spokenCount("N738VL, taxi to runway one six left  via alfa"), 2);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());

    // Readback: the pilot's readback goes ahead of what was waiting.
    messaggio later = controllerMessage("N738VL, later message", FrequencyFilterType::GROUND, 1);
    later.speak = 1;
    pipeline.enqueue(later);
    pipeline.onUserConfirm();
    // Checked before another frame runs: the queue holds the pilot's readback and the later
    // message, with the readback in front.
    ASSERT_EQ(pipeline.size(), 2);
    EXPECT_TRUE(pipeline.peekNext().isPilot);
    EXPECT_STREQ(pipeline.peekNext().text, "Taxi to *16L* via alfa, N738VL");
    xpsim::runSeconds(5.0);
    EXPECT_EQ(spokenCount("Taxi to one six left  via alfa, N738VL"), 1);
    EXPECT_EQ(loggedCount("N738VL: Taxi to 16L via alfa, N738VL"), 1);
    // The reply was heard twice, but its effect must happen once.
    EXPECT_EQ(taxiGotCalls, 1);
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAXIING);
    EXPECT_TRUE(logHas("Vorlane [ATCFlow] Transition: IDLE -> TAXIING"));
    EXPECT_EQ(spokenCount("later message"), 1);
}

TEST_F(RadioPlayOutTest, SilenceIsRemindedAt90_180_360And720Seconds) {
    std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    tune(121700);
    // Calling the controller's reply directly leaves out the pilot's request, so the speech counts
    // below cover only the reply and its reminders.
    RequestTaxiResponse(&pilotObj);
    xpsim::runSeconds(1.0);
    ASSERT_TRUE(pipeline.isWaitingForConfirm());

    // While the File Flight Plan form is open the wait does not count.
    fileFlightPlanWinIsOpen = 1;
    // 150 seconds is well past the first 90-second limit, so a count of zero proves that the wait
    // was held.
    xpsim::runSeconds(150.0);
    EXPECT_EQ(readbackAckCount, 0);
    fileFlightPlanWinIsOpen = 0;

    std::vector<double> waits;
    float openedAt = readbackOpenedAt;
    // The five waits add up to 90 + 180 + 360 + 720 + 720 = 2070 simulated seconds. The frame
    // limit ends the loop if a reminder never comes.
    for (long frame = 0; frame < 30000 && waits.size() < 5; ++frame) {
        const int before = readbackAckCount;
        xpsim::runFrame();
        if (readbackAckCount != before) waits.push_back(xpsim::simTime() - openedAt);
        // Updated after the check, so a reminder is measured from the opening it answers. Zero is
        // skipped because it means that no readback is open, and the last real time is still
        // needed.
        if (readbackOpenedAt > 0.0f) openedAt = readbackOpenedAt;
    }
    ASSERT_EQ(waits.size(), 5u);
    // The wait doubles after each reminder until it reaches 720 seconds, then stays there.
    const double expected[] = {90, 180, 360, 720, 720};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(waits[i], expected[i], 0.25) << i;
    EXPECT_EQ(spokenCount("N738VL, taxi to runway"), 1) << "the repeat plays silently";
    EXPECT_EQ(loggedCount("taxi to runway 16L"), 1);
    xpsim::runSeconds(10.0);
    // One reply and five reminders, each containing the call sign. The silent repeats add nothing.
    EXPECT_EQ(spokenCount("N738VL, "), 1 + 5);
    EXPECT_TRUE(pipeline.isWaitingForConfirm()) << "held again after the last reminder";
    EXPECT_TRUE(outputDialogues.back().hasReadbackButtons);
}

TEST_F(RadioPlayOutTest, TheSafetyNetFreesTheRadioButKeepsAFormBeingFilledIn) {
    pilotObj.isRadioBusy = 1;
    // Imitates a radio that became busy now and was never released. The checks at 29 and 31
    // seconds place the release between those two times.
    radioBusySince = static_cast<float>(xpsim::simTime());
    fileFlightPlanWinIsOpen = 1;
    xpsim::runSeconds(29.0);
    EXPECT_EQ(pilotObj.isRadioBusy, 1);
    xpsim::runSeconds(2.0);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_EQ(fileFlightPlanWinIsOpen, 1) << "the form the user is typing in stays open";
}

TEST_F(RadioPlayOutTest, ThePhaseWatchdogWaitsForTheTowerHandOff) {
    tune(119900);  // the departure tower
    // The clearance also matters to the later tuning: on 125100 the aircraft is then with the
    // Center, which ends the wait for the tower.
    pilotObj.clearedToTakeOff = 1;
    pilotObj.RunwayDeparture.heightft = 2000.0f;  // below the height where the tower hands over
    xpsim::placeAircraft(kGateLat, kGateLon, 160, 300, false);
    xpsim::runSeconds(8.0);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Departure) << "still on the tower that has not handed over";
    tune(125100);
    xpsim::runFrame();  // the watchdog sees the frequency read on the frame before
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Airborne);
    // The reset left this at zero, so a positive value shows that the take-off time was recorded
    // along with the phase change.
    EXPECT_GT(pilotObj.orarioDiDecollo, 0.0f);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
    EXPECT_TRUE(logHas("Vorlane [ATCFlow] Transition: IDLE -> DEPARTURE"));
}

}  // namespace

}  // namespace file_RadioPlayOutTest
