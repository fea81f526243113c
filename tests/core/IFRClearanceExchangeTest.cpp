// The IFR clearance by radio under the simulated host, with the plugin started at a
// Seattle-Tacoma gate and a plan filed via the SUMMA2 departure: the request button on the
// radio box, the request and the clearance played, the readback clicked, the confirmation
// sending the pilot to ground, the flow phases on the way, and the squawk repeated when the
// transponder is not on the assigned code.
#include "StartedPlugin.h"

#include "airport/NavDataFixCache.h"
#include "atc/ATCFlowState.h"
#include "atc/IFRClearance.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/PluginState.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/SidFiling.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "windows/RadioBox.h"
#include "windows/RadioBoxActions.h"
#include "xpsim/Host.h"

#include "XPLMDisplay.h"

#include <string>
#include <vector>

namespace file_IFRClearanceExchangeTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr double kDelivery = 128000;

class IFRClearanceExchangeTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        resetExchange();
        NavDataFixCache_Forget();
        startPlugin("[General]\npluginAutostart=false\n", true);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        radioLogAutoHide = false;
        xpsim::runSeconds(1.0);  // the first frames set the flight up at the gate
        filePlanViaSumma();
    }
    void TearDown() override {
        resetExchange();
        lookForSID = 0;
        NavDataFixCache_Forget();
        StartedPluginTest::TearDown();
    }

    static void resetExchange() {
        atcFlow.CleanupForNewFlight();
        ifrClearanceKept = IFRClearanceKept();
    }

    // A filed plan to Portland at FL240 whose SID is SUMMA2 off runway 16L.
    static void filePlanViaSumma() {
        pilot& f = pilotObj;
        f.depICAO = "KSEA";
        f.arrICAO = "KPDX";
        f.plannedFL = 240;
        f.squawk = 0;
        lookForSID = 1;
        searchSID11("KSEA", "16L", &f, true);
        for (std::size_t i = 0; i < f.sids.size(); ++i)
            if (f.sids[i].name == "SUMMA2") f.selectedSID = static_cast<int16_t>(i);
        ASSERT_EQ(f.sids.at(static_cast<std::size_t>(f.selectedSID)).name, "SUMMA2");
        f.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
        fileSID11(&f);
        ASSERT_TRUE(f.sidFiled);
        f.sidSelezionata = true;
        CopyText(f.departureRunway, sizeof f.departureRunway, "16L");
        f.isFPFiled = isFPFiled = 1;
    }

    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }
    static void setTransponder(int code) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit/radios/transponder_code", {double(code)}, &error)) << error;
    }
    static const xpsim::DrawnText* drawn(const std::string& text) {
        const xpsim::DrawnText* found = nullptr;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text) found = &t;
        return found;
    }
    // Runs frames until the label is drawn, then clicks it.
    static bool clickWhenShown(const std::string& text, double seconds) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            if (const xpsim::DrawnText* d = drawn(text)) return xpsim::click(d->x + d->width / 2, d->y + d->height / 2);
            xpsim::runSeconds(0.25);
        }
        return false;
    }
    // The radio-log entries in order.
    static std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const DialogueEntry& e : outputDialogues)
            if (!e.isActionEntry) out.push_back(e.text);
        return out;
    }
    static bool logged(const std::string& fragment) {
        for (const std::string& t : logTexts())
            if (t.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> transitions() const {
        std::vector<std::string> out;
        for (const std::string& l : xpsim::logLines()) {
            const std::size_t at = l.find("[ATCFlow] Transition: ");
            if (at != std::string::npos) out.push_back(l.substr(at + 22, l.find(" (was") - at - 22));
        }
        return out;
    }

    // Requests the clearance with the radio box and plays it up to the readback.
    void requestUntilReadbackAwaited() {
        tune(kDelivery);
        ASSERT_TRUE(clickWhenShown("Request IFR Clearance", 5.0)) << "the request button on the radio box";
        EXPECT_EQ(atcFlow.phase, ATCPhase::PREFLIGHT);
        for (double t = 0.0; t < 30.0 && !pipeline.isWaitingForConfirm(); t += 0.5) xpsim::runSeconds(0.5);
        ASSERT_TRUE(pipeline.isWaitingForConfirm());
        EXPECT_EQ(atcFlow.phase, ATCPhase::CLEARANCE_ISSUED);
    }
};

}  // namespace

TEST_F(IFRClearanceExchangeTest, RequestClearanceReadbackAndContactGround) {
    checkSquawkCode = true;
    requestUntilReadbackAwaited();
    const pilot& f = pilotObj;
    ASSERT_GE(f.squawk, 2000);
    ASSERT_LE(f.squawk, 2777);
    EXPECT_TRUE(logged("request IFR clearance to " + f.arrFullName + " as filed")) << "the request, 20";
    const std::string clearance = pipeline.currentMessage().text;
    EXPECT_EQ(pipeline.currentMessage().id, 30);
    EXPECT_NE(clearance.find("#SUMMA2#"), std::string::npos) << clearance;
    EXPECT_NE(clearance.find("unway *16L*"), std::string::npos) << clearance;
    EXPECT_NE(clearance.find("squawk #" + std::to_string(f.squawk) + "#"), std::string::npos) << clearance;
    EXPECT_EQ(f.isIFRCleared, 0) << "nothing granted before the readback";

    setTransponder(f.squawk);
    ASSERT_TRUE(clickWhenShown("Readback", 40.0));
    for (double t = 0.0; t < 40.0 && f.isIFRCleared == 0; t += 0.5) xpsim::runSeconds(0.5);
    EXPECT_EQ(f.isIFRCleared, 1);
    EXPECT_TRUE(logged("SUMMA2")) << "the readback, 50, names the SID";
    EXPECT_TRUE(logged("readback correct. Contact ground on 121.700")) << "the confirmation, 60";
    EXPECT_EQ(f.nextFrequencyName, "GROUND");
    EXPECT_EQ(atcFlow.phase, ATCPhase::GROUND_READY);
    const std::vector<std::string> expected = {"IDLE -> PREFLIGHT", "PREFLIGHT -> CLEARANCE_ISSUED",
                                               "CLEARANCE_ISSUED -> GROUND_READY"};
    EXPECT_EQ(transitions(), expected);
}

TEST_F(IFRClearanceExchangeTest, AWrongTransponderCodeGetsTheSquawkRepeated) {
    checkSquawkCode = true;
    requestUntilReadbackAwaited();
    setTransponder(7000);
    ASSERT_TRUE(clickWhenShown("Readback", 40.0));
    for (double t = 0.0; t < 40.0 && pilotObj.isIFRCleared == 0; t += 0.5) xpsim::runSeconds(0.5);
    EXPECT_TRUE(
        logged("readback correct. Contact ground on 121.700 for startup. squawk " + std::to_string(pilotObj.squawk)));
    EXPECT_EQ(atcFlow.phase, ATCPhase::GROUND_READY);
}

// The user puts the headset on after asking for the clearance: X-Plane then shows only
// windows in VR, so the radio box must follow into VR for ATC to answer and for the
// Readback to be clicked there; taking the headset off puts it back on the monitor.
TEST_F(IFRClearanceExchangeTest, VrEnteredAfterTheRequestTheClearanceIsAnsweredAndReadBackInVr) {
    deliverSimMessages();
    tune(kDelivery);
    ASSERT_TRUE(clickWhenShown("Request IFR Clearance", 5.0));
    xpsim::setVr(true);
    for (double t = 0.0; t < 90.0 && !pipeline.isWaitingForConfirm(); t += 0.5) xpsim::runSeconds(0.5);
    ASSERT_TRUE(pipeline.isWaitingForConfirm()) << "ATC answers while the user is in VR";
    EXPECT_TRUE(XPLMWindowIsInVR(window));
    EXPECT_EQ(XPLMGetWindowIsVisible(window), 1);

    const pilot& f = pilotObj;
    setTransponder(f.squawk);
    ASSERT_TRUE(clickWhenShown("Readback", 40.0)) << "the Readback in the headset";
    for (double t = 0.0; t < 40.0 && f.isIFRCleared == 0; t += 0.5) xpsim::runSeconds(0.5);
    EXPECT_EQ(f.isIFRCleared, 1);
    EXPECT_EQ(atcFlow.phase, ATCPhase::GROUND_READY);

    xpsim::setVr(false);
    xpsim::runFrame();
    EXPECT_FALSE(XPLMWindowIsInVR(window));
    bool found = false;
    for (const xpsim::WindowInfo& w : xpsim::listWindows()) {
        if (w.id != window) continue;
        found = true;
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(w.left, 0);
        EXPECT_EQ(w.right, 1920);
        EXPECT_EQ(w.bottom, 0) << "back along the bottom of the monitor";
    }
    EXPECT_TRUE(found);
}

}  // namespace file_IFRClearanceExchangeTest
