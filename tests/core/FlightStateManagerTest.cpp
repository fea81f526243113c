// The "Flight Snapshots" window as a user reaches it: opened from the plugins menu, its
// rows read from the file, and its Save, Load, Clear and Close buttons clicked where they
// are drawn, with the plugin started in this process.
#include "StartedPlugin.h"

#include <filesystem>
#include <string>
#include <vector>

#include "display/Overlay.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateManager.h"
#include "snapshots/FlightStateRestore.h"

#include "XPLMUtilities.h"

namespace {

namespace fs = std::filesystem;

class FlightStateManagerTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n");
        fs::create_directories(fs::path(FlightState_FilePath()).parent_path());
    }

    static void openFromMenu() {
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Flight Snapshots"}, &error)) << error;
        xpsim::runFrames(2);
    }

    // A click in the middle of the button with this tag, where the last frame drew it.
    static void clickTag(int tag) {
        for (int i = 0; i < muiFlightSnapshotsWin.elementCount; ++i) {
            const MUI_Element& e = muiFlightSnapshotsWin.elements[i];
            if (e.tag != tag || e.kind != MUI_BUTTON) continue;
            ASSERT_GT(e.x1, e.x0) << "tag " << tag << " was not drawn";
            ASSERT_TRUE(xpsim::click(static_cast<int>((e.x0 + e.x1) / 2), static_cast<int>((e.y0 + e.y1) / 2)));
            xpsim::runFrames(1);
            return;
        }
        FAIL() << "no button of tag " << tag;
    }

    static void typeName(const char* text) {
        const MUI_Element& field = muiFlightSnapshotsWin.elements[snapshotNameField];
        ASSERT_TRUE(
            xpsim::click(static_cast<int>((field.x0 + field.x1) / 2), static_cast<int>((field.y0 + field.y1) / 2)));
        for (const char* c = text; *c; ++c) {
            const unsigned char vkey =
                *c >= 'a' && *c <= 'z' ? static_cast<unsigned char>(*c - 32) : static_cast<unsigned char>(*c);
            ASSERT_TRUE(xpsim::key(*c, vkey, 0));
        }
        xpsim::runFrames(1);
    }

    static std::string flash() { return hudOSD.message; }
};

TEST_F(FlightStateManagerTest, SaveLoadAndClearThroughTheWindow) {
    openFromMenu();
    ASSERT_EQ(muiFlightSnapshotsWin.isOpen, 1);
    for (int row = 1; row <= 10; ++row) EXPECT_NE(drawn(std::to_string(row) + ": <empty>"), nullptr) << "row " << row;
    EXPECT_NE(drawn("Save current state or restore from a slot."), nullptr);
    EXPECT_FALSE(fs::exists(FlightState_FilePath())) << "opening the window writes nothing";

    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    pilotObj.plannedFL = 120;  // as the form files it: the flight level
    typeName("Morning test");
    clickTag(kSnapshotSaveTag + 0);
    EXPECT_NE(drawn("1: Morning test"), nullptr);
    EXPECT_EQ(flash(), "Vorlane:State saved to slot 0 (KSEA \xE2\x86\x92 KPDX FL120 Departure)");
    EXPECT_EQ(testsupport::readFile(FlightState_FilePath()).compare(0, 9, "FLSTOBF2\n"), 0);

    // Row 3 is slot 2; the window built afresh has no name, so the row shows the summary.
    openFromMenu();
    clickTag(kSnapshotSaveTag + 2);
    EXPECT_EQ(flash(), "Vorlane:State saved to slot 2 (KSEA \xE2\x86\x92 KPDX FL120 Departure)");
    const std::string row3 = muiFlightSnapshotsWin.elements[snapshotSlotLabels[2]].caption;
    EXPECT_EQ(row3.rfind("3: KSEA \xE2\x86\x92 KPDX \xC2\xB7 FL120 Departure \xC2\xB7 ", 0), 0u) << row3;
    EXPECT_NE(drawn("1: Morning test"), nullptr);

    // Load on an empty row arms nothing; on a saved one it asks for the restore.
    hudOSD.message[0] = '\0';
    clickTag(kSnapshotLoadTag + 4);
    EXPECT_EQ(flash(), "Vorlane:Slot is empty");
    hudOSD.message[0] = '\0';
    FlightState_ManagerAction(&muiFlightSnapshotsWin, 0, kSnapshotLoadTag + 0);
    EXPECT_EQ(flash(), "Vorlane:Restoring state on next frame...");
    EXPECT_EQ(pendingRestoreSlot, 0);
    xpsim::runFrames(1);
    EXPECT_EQ(flash().rfind("Vorlane:State restored: ", 0), 0u) << flash();
    EXPECT_EQ(muiFlightSnapshotsWin.isOpen, 1) << "the window stays open across a Load";

    clickTag(kSnapshotClearTag + 0);
    EXPECT_NE(drawn("1: <empty>"), nullptr);
    EXPECT_EQ(flash(), "Vorlane:Slot 0 cleared");
    EXPECT_FALSE(FlightState_SlotExists(0));
    EXPECT_TRUE(FlightState_SlotExists(2));

    clickTag(kSnapshotCloseTag);
    EXPECT_EQ(muiFlightSnapshotsWin.isOpen, 0);
    EXPECT_EQ(drawn("2: <empty>"), nullptr);
}

// The menu item on an open window closes it and opens it rebuilt: a typed name is gone.
TEST_F(FlightStateManagerTest, TheMenuItemRebuildsAnOpenWindow) {
    openFromMenu();
    typeName("draft");
    EXPECT_STREQ(MUI_GetTextFieldValue(&muiFlightSnapshotsWin, snapshotNameField), "draft");
    openFromMenu();
    EXPECT_EQ(muiFlightSnapshotsWin.isOpen, 1);
    EXPECT_STREQ(MUI_GetTextFieldValue(&muiFlightSnapshotsWin, snapshotNameField), "");
}

// Rows of a hand-made file: a custom name, a long summary cut on a whole character, a slot
// without either (shown empty, yet loadable), and slot 12 offered nowhere.
TEST_F(FlightStateManagerTest, RowsShowNamesAndSummariesCutToFifty) {
    const std::string before46 = "KSEA to a far away airport with a long name ab";  // 46 bytes
    ASSERT_EQ(before46.size(), 46u);
    const std::string summary60 = before46 + "\xE2\x86\x92" + "XXXXXXXXXXX";  // the arrow spans bytes 46 to 48
    ASSERT_EQ(summary60.size(), 60u);
    const std::string exactly50(50, 'n');
    testsupport::writeFile(fs::path(FlightState_FilePath()).parent_path().string(), kFlightStateFileName,
                           "===SLOT_0===\n[Meta]\ncustomName=Morning test\nsummary=ignored\n"
                           "===SLOT_1===\n[Meta]\ncustomName=\nsummary=" +
                               summary60 +
                               "\n"
                               "===SLOT_3===\n[Meta]\nversion=1\n"
                               "===SLOT_4===\n[Meta]\ncustomName=" +
                               exactly50 +
                               "\n"
                               "===SLOT_12===\n[Meta]\ncustomName=Twelve\n");
    struct Row {
        int slot;
        std::string text;
    };
    const std::vector<Row> rows = {{0, "1: Morning test"}, {1, "2: " + before46 + "..."}, {2, "3: <empty>"},
                                   {3, "4: <empty>"},      {4, "5: " + exactly50},        {9, "10: <empty>"}};
    openFromMenu();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FlightState_RowText(r.slot), r.text);
        EXPECT_NE(drawn(r.text), nullptr);
    }
    EXPECT_EQ(FlightState_SlotName(12), "");
    EXPECT_EQ(FlightState_SlotName(-1), "");

    clickTag(kSnapshotLoadTag + 3);
    EXPECT_EQ(flash(), "Vorlane:Save file missing departure ICAO") << "the slot in the file was armed";
}

}  // namespace
