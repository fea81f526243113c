// The two hand-off keys under the simulated host, parked at Seattle-Tacoma with COM1 bound.
#include "StartedPlugin.h"

#include "base/FirstFrameState.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"

#include <cstring>

namespace file_HandoffTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr const char* kCom1 = "sim/cockpit2/radios/actuators/com1_frequency_hz_833";

// What the dialog callbacks saw.
int lastActionTag = 0;
int sayAgainCalls = 0;
int readbackCalls = 0;
void recordAction(MUI_Window*, int, int tag) { lastActionTag = tag; }
void recordSayAgain(pilot*) { ++sayAgainCalls; }
void recordReadback(pilot*) { ++readbackCalls; }

class HandoffTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        lastActionTag = sayAgainCalls = readbackCalls = 0;
        startPlugin("[General]\npluginAutostart=true\nuserDebug=true\n", true);
        xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
        setCom1(121500);
        xpsim::runFrames(3);
        ASSERT_NE(actualFrequencyRef, nullptr);
        ASSERT_EQ(pilotObj.onGround, 1);
        const Parser& ksea = pilotObj.departureAirport;
        ASSERT_GT(ksea.deliveryFrequency, 0.0);
        ASSERT_GT(ksea.groundFrequency, 0.0);
        ASSERT_GT(ksea.towerFrequency, 0.0);
        delivery_ = ksea.deliveryFrequency;
        ground_ = ksea.groundFrequency;
        tower_ = ksea.towerFrequency;
    }

    static void setCom1(double kHz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(kCom1, {kHz}, &error)) << error;
    }
    static double com1() {
        std::vector<double> v;
        std::string error;
        EXPECT_TRUE(xpsim::getDatarefValues(kCom1, &v, &error)) << error;
        return v.empty() ? 0.0 : v[0];
    }
    // Lets the debounce time pass (the tick sees COM1 as it is now), then the caller sets
    // the state and presses at once.
    static void settle() { xpsim::runSeconds(0.6); }
    static void press() { ASSERT_TRUE(xpsim::commandOnce("Vorlane/handoff")); }
    static void pressSwitch() { ASSERT_TRUE(xpsim::commandOnce("Vorlane/handoff_switch")); }
    int pressesAccepted() const { return logCount("Handoff: Rwy="); }

    static void openWindow(MUI_Window& w, const char* title, std::vector<std::pair<const char*, int>> buttons) {
        MUI_InitWindow(&w, title, 300, MUI_LAYOUT_SINGLE);
        for (const auto& [caption, tag] : buttons) MUI_AddButton(&w, caption, tag, 0);
        w.onAction = recordAction;
        MUI_ShowWindow(&w);
    }

    double delivery_ = 0, ground_ = 0, tower_ = 0;
};

TEST_F(HandoffTest, PressesCloserThanHalfASecondAndPressesWhilePausedAreIgnored) {
    settle();
    press();
    EXPECT_EQ(pressesAccepted(), 1);
    xpsim::runSeconds(0.3);
    press();
    EXPECT_EQ(logCount("Handoff: debounced (too fast)"), 1);
    xpsim::runSeconds(0.3);  // 0.6 s after the accepted press: the ignored one did not delay it
    press();
    EXPECT_EQ(pressesAccepted(), 2);

    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {1}, &error)) << error;
    settle();
    press();
    pressSwitch();
    EXPECT_EQ(pressesAccepted(), 2);
}

TEST_F(HandoffTest, HoldingShortOfACrossingTunesGroundFirstAndNothingElse) {
    settle();
    setCom1(tower_);
    xpsim::runFrame();
    pilotObj.runwayCrossings.resize(1);
    pilotObj.runwayCrossings[0].holdShortReached = true;
    pilotObj.currentCrossingIndex = 0;
    pilotObj.frequenzaObiettivoHandoffOnly = tower_;
    press();
    EXPECT_EQ(com1(), ground_);
    EXPECT_TRUE(logHas("Handoff: retuning Ground for active runway crossing request"));
    EXPECT_EQ(pressesAccepted(), 0) << "the press ends there";
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, tower_);
}

// Holding short of the departure runway itself, the tower the ground handed the flight to
// clears the entry: a press there keeps the tower (retuning the ground would make the
// ground hand the flight over again, press after press). An entry the pilot must report
// ready for before it (an intersection well down the runway) is still asked of the ground.
TEST_F(HandoffTest, AtTheDepartureRunwaysHoldingPointTheTowerStaysTuned) {
    struct Case {
        const char* name;
        double entryNorthNm;  // the entry's intersection from the runway's threshold
        bool groundRetuned;
    };
    const Case cases[] = {
        {"the holding point at the threshold", 0.0, false},
        {"an intersection 0.3 nm down the runway", 0.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        setCom1(tower_);
        xpsim::runFrame();
        std::strcpy(pilotObj.RunwayDeparture.name, "16C");
        pilotObj.RunwayDeparture.lat = 47.46379f;
        pilotObj.RunwayDeparture.lon = -122.30775f;
        pilotObj.runwayCrossings.assign(1, pilot::runwayCrossing{});
        pilot::runwayCrossing& entry = pilotObj.runwayCrossings[0];
        entry.isTakeoffRunwayEntry = true;
        entry.holdShortReached = true;
        entry.isectLat = pilotObj.RunwayDeparture.lat - c.entryNorthNm / 60.0;
        entry.isectLon = pilotObj.RunwayDeparture.lon;
        pilotObj.currentCrossingIndex = 0;
        pilotObj.isIFRCleared = 1;
        const int retunesBefore = logCount("Handoff: retuning Ground for active runway crossing request");
        press();
        EXPECT_EQ(com1(), c.groundRetuned ? ground_ : tower_);
        EXPECT_EQ(logCount("Handoff: retuning Ground for active runway crossing request") - retunesBefore,
                  c.groundRetuned ? 1 : 0);
    }
}

TEST_F(HandoffTest, DialogsArePressedOnTheirHighlightedChoice) {
    // The departure runway dialog is only ever confirmed, whatever is highlighted.
    settle();
    openWindow(muiDepRunwayWin, "Departure Runway", {{"Confirm", 2200}, {"Cancel", 2201}});
    MUI_SetDefaultByTag(&muiDepRunwayWin, 2201);
    press();
    EXPECT_EQ(lastActionTag, 2200);
    EXPECT_TRUE(logHas("Vorlane Handoff - Dep Rwy Confirm"));
    MUI_DestroyWindow(&muiDepRunwayWin);

    // The readback prompt: Say again when highlighted, else Readback.
    struct Case {
        int highlighted;
        int sayAgain, readback;
    };
    for (const Case c : {Case{1, 1, 0}, Case{0, 1, 1}, Case{7, 1, 2}}) {
        settle();
        messaggio m = kEmptyMessage;
        std::strcpy(m.text, "taxi to runway 16C via A");
        std::strcpy(m.response, "taxi 16C via A");
        m.onProcessed = recordReadback;
        m.onSayAgain = recordSayAgain;
        pipeline.enterWaitingState(m);
        readbackWinIsOpen = 1;
        frequencyBusyUntil = 0.0f;
        radioBoxDefaultIndex = c.highlighted;
        press();
        EXPECT_EQ(sayAgainCalls, c.sayAgain) << c.highlighted;
        EXPECT_EQ(readbackCalls, c.readback) << c.highlighted;
        EXPECT_EQ(readbackWinIsOpen, 0);
        EXPECT_EQ(radioBoxDefaultIndex, 0);
        pipeline.clear();
    }

    // The radio box's request buttons, while the frequency is free (in place of the
    // entry the flight itself offers).
    settle();
    RadioBox_EraseActionEntries();
    DialogueEntry entry{};
    entry.isActionEntry = true;
    entry.buttonCount = 2;
    entry.buttons[0] = {"Request taxi", 401};
    entry.buttons[1] = {"Request IFR clearance", 402};
    outputDialogues.push_back(entry);
    dialogIsOpen = 1;
    radioBoxDefaultIndex = 1;
    frequencyBusyUntil = static_cast<float>(xpsim::simTime()) + 5.0f;
    press();
    EXPECT_FALSE(logHas("Vorlane Handoff - Request IFR clearance")) << "not while the frequency is busy";
    settle();
    frequencyBusyUntil = 0.0f;
    press();
    EXPECT_TRUE(logHas("Vorlane Handoff - Request IFR clearance"));
}

// While the form files its plan (Insert pressed, "Filing Flight Plan . . ." filling), the
// Insert button is no default: the key must leave the form alone, above all not press its
// first button, "Generate Random Flight Plan", which would put an airway route in place of
// the one typed. With nothing pending the key presses Insert.
TEST_F(HandoffTest, WhileTheFormFilesItsPlanTheKeyLeavesTheRouteAsTyped) {
    settle();
    CreateFileFlightPlanModern();
    ASSERT_TRUE(muiFileFlightPlanWin.isOpen);
    const FileFlightPlanFields& form = fileFlightPlanFields;
    MUI_SetTextFieldValue(&muiFileFlightPlanWin, form.arrival, "KBFI");
    MUI_SetTextFieldValue(&muiFileFlightPlanWin, form.route, "");
    FileFlightPlanModernActionCallback(&muiFileFlightPlanWin, form.insert, kFormTagInsert);
    ASSERT_EQ(fileFlightPlanInsertPending, 1);
    press();
    EXPECT_STREQ(MUI_GetTextFieldValue(&muiFileFlightPlanWin, form.route), "");
    EXPECT_FALSE(logHas("FileFlightPlanModernActionCallback tag=161"));
    EXPECT_FALSE(logHas("Vorlane Handoff - Generate Random Flight Plan"));

    FileFlightPlan_ResetInsertButton();  // before any frame could run the filing
    ASSERT_EQ(fileFlightPlanInsertPending, 0);
    settle();
    press();
    EXPECT_EQ(fileFlightPlanInsertPending, 1) << "the key presses Insert, the form's default";
    EXPECT_TRUE(logHas("Vorlane Handoff - Insert Flightplan"));
    FileFlightPlan_ResetInsertButton();
    MUI_DestroyWindow(&muiFileFlightPlanWin);
}

TEST_F(HandoffTest, WithoutADialogTheGroundFallbackAndThePendingHandoffTune) {
    // Filed, clearance asked for: no request fits on delivery, so no action entry.
    isFPFiled = pilotObj.isFPFiled = 1;
    pilotObj.isIFRRequested = 1;
    // Delivery already tuned: nothing to tune, nothing matched.
    settle();
    setCom1(delivery_);
    xpsim::runFrame();
    press();
    EXPECT_EQ(com1(), delivery_);
    EXPECT_TRUE(logHas("Handoff: no dialog matched"));

    // Elsewhere: delivery is tuned.
    setCom1(121500);
    settle();
    press();
    EXPECT_EQ(com1(), delivery_);
    EXPECT_TRUE(logHas("Vorlane Handoff - Tuning Delivery"));

    // A pending hand-off is tuned once the radio is quiet, after the fallback found nothing.
    settle();
    pilotObj.frequenzaObiettivoHandoffOnly = tower_;
    pilotObj.isRadioBusy = 1;
    press();
    EXPECT_EQ(com1(), tower_);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_TRUE(logHas("Handoff: tuned to target frequency"));
}

TEST_F(HandoffTest, ArrivalGroundWaitsForTheRunwayExit) {
    constexpr double kArrivalGround = 121800;
    pilotObj.arrivalAirport.groundFrequency = kArrivalGround;
    settle();
    setCom1(delivery_);
    xpsim::runFrame();
    pilotObj.flightPhase = FlightPhase::Landing;
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.clearedToLand = 1;
    pilotObj.frequenzaObiettivoHandoffOnly = kArrivalGround;

    // Before the exit the pending target is dropped, not tuned.
    pilotObj.targetRunwayVacated = 0;
    pilotObj.nextFrequencyName = "Ground";
    press();
    EXPECT_EQ(com1(), delivery_);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0);
    EXPECT_TRUE(pilotObj.nextFrequencyName.empty());
    EXPECT_TRUE(logHas("Handoff: cleared premature arrival Ground target until runway vacated"));

    // After the exit it is tuned, in both copies of the tuned frequency.
    settle();
    pilotObj.frequenzaObiettivoHandoffOnly = kArrivalGround;
    pilotObj.targetRunwayVacated = 1;
    pilotObj.landedNotified = true;
    press();
    EXPECT_EQ(com1(), kArrivalGround);
    EXPECT_EQ(actualFrequency, kArrivalGround);
    EXPECT_EQ(pilotObj.actualFrequency, kArrivalGround);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0);
    EXPECT_TRUE(logHas("Handoff: tuned arrival Ground after runway vacated"));
}

TEST_F(HandoffTest, FrequencySelectorTunesItsButtonAndNeverTunesAnUnknownCenter) {
    struct Case {
        int type;
        double center;
        double expected;  // 0: COM1 keeps 121500
        const char* flash;
    };
    const Case cases[] = {
        {801, 0, -1, "Vorlane Handoff - Freq Box tuned Ground"},
        {806, 0, 0, "Vorlane Handoff - Freq Box tuned Center"},
        {806, 128400, 128400, "Vorlane Handoff - Freq Box tuned Center"},
        {820, 0, 0, "Vorlane Handoff - Freq Box tuned Frequency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setCom1(121500);
        settle();
        FinestraFrequenzeAperta = 1;
        freqBoxButtonCount = 2;
        freqBoxButtons[0].type = 803;
        freqBoxButtons[1].type = c.type;
        freqBoxDefaultIndex = 1;
        pilotObj.frequenzaCenter = c.center;
        const int flashes = logCount(c.flash);
        press();
        EXPECT_EQ(com1(), c.expected < 0 ? ground_ : c.expected > 0 ? c.expected : 121500);
        EXPECT_EQ(logCount(c.flash), flashes + 1);
    }
    EXPECT_TRUE(logHas("Handoff: no Center frequency known, radio left as it is"));
}

TEST_F(HandoffTest, SwitchMovesTheHighlightOfTheDialogTheKeyActsOn) {
    FinestraFrequenzeAperta = 1;
    freqBoxCycleCount = 3;
    freqBoxDefaultIndex = 2;
    pressSwitch();
    EXPECT_EQ(freqBoxDefaultIndex, 0);
    FinestraFrequenzeAperta = 0;

    readbackWinIsOpen = 1;
    radioBoxDefaultIndex = 1;
    pressSwitch();
    EXPECT_EQ(radioBoxDefaultIndex, 0) << "Readback and Say again";
    readbackWinIsOpen = 0;

    // The ATC Dialog cycles its own buttons, never the two that open other windows.
    AtcDialogIsOpen = 1;
    openWindow(muiAtcDialogWin, "ATC Dialog", {{"Nav Display", 510}, {"Flight Informations", 511}});
    MUI_SetDefaultByTag(&muiAtcDialogWin, 511);
    pressSwitch();
    EXPECT_EQ(muiAtcDialogWin.elements[1].isDefault, 1) << "nothing to cycle";
    openWindow(muiAtcDialogWin, "ATC Dialog",
               {{"Nav Display", 510}, {"Direct", 501}, {"Descend", 502}, {"Emergency", 503}});
    MUI_SetDefaultByTag(&muiAtcDialogWin, 503);
    pressSwitch();
    EXPECT_EQ(muiAtcDialogWin.elements[1].isDefault, 1) << "wraps after the last";
    EXPECT_EQ(muiAtcDialogWin.elements[3].isDefault, 0);
}

}  // namespace

}  // namespace file_HandoffTest
