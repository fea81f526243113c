// The ATC comm panel under the simulated host: its three modes with the buttons a user
// clicks, the flow state's readback tracking, and its log lines.
#include "HostFixture.h"

#include "atc/ATCFlowState.h"
#include "windows/ATCComm.h"

#include <string>
#include <vector>

namespace file_ATCCommTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// Drives the global comm panel as a user would: a test shows a message, readback or choice, runs a
// frame, clicks a button by its label, runs another frame and checks the callback, the panel's
// fields and the log. The panel and the flow state are globals, so the fixture starts both afresh
// for a test and lets the panel go before the simulated host is taken down. Log checks count the
// lines that contain a text, so a line logged twice by mistake is noticed.
class ATCCommTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        atcFlow = ATCFlowState{};
        atcComm.Init();
    }
    void TearDown() override {
        atcComm.Destroy();
        atcFlow = ATCFlowState{};
        HostTest::TearDown();
    }
    static int logCount(const std::string& text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(ATCCommTest, AMessageAndAReadbackAreConfirmedByTheirButton) {
    EXPECT_EQ(logCount("Vorlane [ATCComm] Initialized"), 1);
    atcComm.Init();
    EXPECT_EQ(logCount("Vorlane [ATCComm] Initialized"), 1) << "a second Init does nothing";
    EXPECT_FALSE(atcComm.IsOpen());
    atcComm.Confirm();
    EXPECT_EQ(logCount("Vorlane [ATCComm] Confirm"), 0) << "nothing to confirm while closed";

    int confirmed = 0;
    atcComm.ShowMessage("Seattle Ground", "N738VL, hold position", "Roger", 250, [&] { ++confirmed; });
    xpsim::runFrame();
    EXPECT_TRUE(atcComm.IsOpen());
    EXPECT_EQ(atcComm.mode, ATCComm::kMessage);
    EXPECT_EQ(atcFlow.readbackMsg, 250);
    EXPECT_EQ(logCount("Vorlane [ATCComm] ShowMessage: 'Seattle Ground' msg=250"), 1);
    ASSERT_NE(drawn("N738VL, hold position"), nullptr);
    ASSERT_TRUE(click("Roger"));
    xpsim::runFrame();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(atcComm.IsOpen());
    EXPECT_EQ(atcComm.messageId, 0);
    EXPECT_EQ(atcFlow.readbackMsg, 0);
    EXPECT_EQ(logCount("Vorlane [ATCComm] Confirm: mode=1 msg=250"), 1);

    // This callback adds 10 where the message's added 1, so the total of 11 shows that the
    // readback's ran once and the message's did not run again.
    atcComm.ShowReadback("Seattle Tower", "N738VL, line up runway 16L", "Line up 16L, N738VL", 400,
                         [&] { confirmed += 10; });
    xpsim::runFrame();
    EXPECT_EQ(atcComm.mode, ATCComm::kReadback);
    EXPECT_EQ(atcComm.window.width, 500);
    ASSERT_NE(drawn("Line up 16L, N738VL"), nullptr);
    ASSERT_TRUE(click("Confirm Readback"));
    xpsim::runFrame();
    EXPECT_EQ(confirmed, 11);
    EXPECT_EQ(logCount("Vorlane [ATCComm] Confirm: mode=2 msg=400"), 1);
    EXPECT_FALSE(atcComm.IsOpen());
}

TEST_F(ATCCommTest, AChoiceShowsAtMostFourAnswers) {
    std::vector<CommChoice> choices;
    // Six options go in against a limit of four. The tags start at 70, so index and tag cannot be
    // confused: clicking "Option 2" must report index 2 and tag 72.
    for (int i = 0; i < 6; ++i) choices.push_back({"Option " + std::to_string(i), 70 + i});
    std::vector<int> chosen;
    atcComm.ShowChoice("Seattle Center", "Deviation?", choices, [&](int tag) { chosen.push_back(tag); });
    xpsim::runFrame();
    EXPECT_EQ(logCount("Vorlane [ATCComm] ShowChoice: 'Seattle Center' (4 options)"), 1);
    EXPECT_NE(drawn("Option 3"), nullptr);
    EXPECT_EQ(drawn("Option 4"), nullptr);
    ASSERT_TRUE(click("Option 2"));
    xpsim::runFrame();
    EXPECT_EQ(chosen, std::vector<int>{72});
    EXPECT_EQ(logCount("Vorlane [ATCComm] Choice selected: idx=2 tag=72"), 1);
    EXPECT_FALSE(atcComm.IsOpen());

    // Confirm in choice mode answers with the default tag; a second show replaces the first.
    atcComm.ShowChoice("Seattle Center", "Deviation?", choices, [&](int tag) { chosen.push_back(tag); });
    atcComm.defaultChoiceTag = 71;
    // Replaces the open choice before it is answered. Its callback must not run, which the list of
    // answers shows further down: 72 from the click, then a single 71.
    atcComm.ShowMessage("Seattle Center", "Replaced", "Ok", 5, [] {});
    EXPECT_EQ(atcComm.mode, ATCComm::kMessage);
    EXPECT_TRUE(atcComm.choices.empty());
    atcComm.ShowChoice("Seattle Center", "Deviation?", choices, [&](int tag) { chosen.push_back(tag); });
    // Set again after the new ShowChoice, because Confirm below answers with this tag and not with
    // one of the buttons.
    atcComm.defaultChoiceTag = 71;
    atcComm.Confirm();
    EXPECT_EQ(chosen, (std::vector<int>{72, 71}));
    EXPECT_EQ(logCount("Vorlane [ATCComm] Confirm: mode=3 msg=5"), 1) << "a choice keeps the id shown before";

    // TearDown calls Destroy once more after this, so the panel must accept it when already
    // destroyed.
    atcComm.Destroy();
    EXPECT_EQ(logCount("Vorlane [ATCComm] Destroyed"), 1);
    EXPECT_FALSE(atcComm.initialised);
}

}  // namespace file_ATCCommTest
