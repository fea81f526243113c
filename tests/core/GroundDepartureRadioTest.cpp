// The ground exchanges of a departure under the simulated host, as a user plays them at a
// Seattle-Tacoma gate once the flight is cleared: start-up with push-back, then taxi, each
// asked and read back with the radio box's drawn buttons.
#include <functional>
#include <string>

#include "StartedPlugin.h"
#include "atc/ATCFlowState.h"
#include "atc/GroundApprovals.h"
#include "base/FixedText.h"
#include "radio/ATCPipeline.h"
#include "taxi/TaxiRoute.h"

namespace file_GroundDepartureRadioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr double kGround = 121700;

class GroundDepartureRadioTest : public StartedPluginTest {
protected:
    // The plugin started in the sample sim with the aircraft at the gate, COM1 on ground and
    // the departure airport read.
    void SetUp() override {
        StartedPluginTest::SetUp();
        atcFlow.CleanupForNewFlight();
        startPlugin("[General]\npluginAutostart=false\n", true);
        radioLogAutoHide = false;  // the buttons stay on screen however long the test waits
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {kGround}, &error));
        xpsim::runSeconds(2.0);
    }
    void TearDown() override {
        StartedPluginTest::TearDown();
        atcFlow.CleanupForNewFlight();
    }

    // The flight as the clearance leaves it: a filed plan, cleared IFR, departing 16R.
    static void clearedForRunway(const char* runway) {
        pilot& f = pilotObj;
        f.isFPFiled = isFPFiled = 1;
        f.isIFRRequested = f.isIFRCleared = 1;
        const Parser::runway* end = nullptr;
        for (const auto& r : f.departureAirport.runways)
            if (std::string(r.name) == runway) end = &r;
        ASSERT_NE(end, nullptr) << "the departure airport is read at the first frame";
        auto& slot = f.RunwayDeparture;
        slot.id = end->number;
        CopyText(slot.name, sizeof slot.name, end->name);
        slot.lat = static_cast<float>(end->lat);
        slot.lon = static_cast<float>(end->lon);
        slot.heading = end->heading;
        CopyText(f.departureRunway, sizeof f.departureRunway, end->name);
        atcFlow.Transition(ATCPhase::CLEARANCE_ISSUED);
    }

    static const xpsim::DrawnText* drawn(const std::string& text) {
        const xpsim::DrawnText* found = nullptr;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text) found = &t;
        return found;
    }
    // Runs frames until the label is drawn, then clicks it.
    static bool clickWhenDrawn(const std::string& text, double seconds = 10.0) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            if (const xpsim::DrawnText* d = drawn(text)) return xpsim::click(d->x + d->width / 2, d->y + d->height / 2);
            xpsim::runSeconds(0.25);
        }
        return false;
    }
    static bool runUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            if (done()) return true;
            xpsim::runSeconds(0.25);
        }
        return done();
    }
    static bool heldFor(int id) { return pipeline.isWaitingForConfirm() && pipeline.currentMessage().id == id; }
};

TEST_F(GroundDepartureRadioTest, StartupWithPushbackThenTaxiToTheHoldShort) {
    clearedForRunway("16R");

    ASSERT_TRUE(clickWhenDrawn("Request engine startup and pushback"));
    EXPECT_EQ(atcFlow.phase, ATCPhase::ENGINE_STARTUP);
    ASSERT_TRUE(runUntil([] { return heldFor(121); }, 30.0)) << "ground approves and waits for the readback";
    ASSERT_TRUE(clickWhenDrawn("Readback"));
    ASSERT_TRUE(runUntil([] { return pilotObj.isPBApproved == 1; }, 30.0));
    EXPECT_EQ(pilotObj.isEngStartApproved, 1);
    EXPECT_EQ(isEngStartApproved, 1);
    EXPECT_EQ(isPBApproved, 1);
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAXI_READY);

    ASSERT_TRUE(clickWhenDrawn("Request taxi", 20.0));
    ASSERT_TRUE(runUntil([] { return heldFor(330); }, 30.0));
    const std::string clearance = pipeline.currentMessage().text;
    const std::string readback = pipeline.currentMessage().response;
    EXPECT_TRUE(taxiGuide.empty()) << "no guide before the readback";
    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    EXPECT_EQ(pilotObj.runwayCrossings.front().name, "16L");
    EXPECT_NE(clearance.find("hold short"), std::string::npos) << clearance;
    EXPECT_NE(clearance.find("*16L*"), std::string::npos) << clearance;
    // The runway the route runs on (16C/34C) is no taxiway of the via list.
    EXPECT_EQ(readback, "Via B, J, E, C, hold short runway *16L*, N738VL.") << clearance;

    ASSERT_TRUE(clickWhenDrawn("Readback", 30.0)) << "after the clearance has been spoken";
    ASSERT_TRUE(runUntil([] { return atcFlow.phase == ATCPhase::TAXIING; }, 30.0));
    EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
    EXPECT_EQ(isTaxiingApproved, 1);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_GE(pilotObj.taxiPoints.size(), 2u) << "the route is rebuilt for the taxi";
    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    EXPECT_EQ(pilotObj.runwayCrossings.front().name, "16L");
}

}  // namespace

}  // namespace file_GroundDepartureRadioTest
