// The "Flight Snapshots" window as a user reaches it: opened from the plugins menu, its
// rows read from the file, and its Save, Load, Clear and Close buttons clicked where they
// are drawn, with the plugin started in this process.
#include "StartedPlugin.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "display/Overlay.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"
#include "snapshots/FlightStateManager.h"
#include "snapshots/FlightStateRestore.h"

#include "XPLMUtilities.h"

namespace file_FlightStateManagerTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;

class FlightStateManagerTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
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
    static std::string folder() { return fs::path(FlightState_FilePath()).parent_path().string(); }
    static std::string fileBytes(const std::string& path = FlightState_FilePath()) {
        return testsupport::readFile(path);
    }
    // The files beside flightstate.dat that keep one the plugin could not decode.
    static std::vector<std::string> keptFiles() {
        std::vector<std::string> kept;
        for (const auto& e : fs::directory_iterator(folder()))
            if (e.path().filename().string().rfind("flightstate.unreadable-", 0) == 0) kept.push_back(e.path());
        return kept;
    }
    static void useKey(const char* key) {
        std::snprintf(flightStateScrambleKey, sizeof flightStateScrambleKey, "%s", key);
    }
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
    xpsim::runFrames(2);  // the slot read, then applied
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
    xpsim::runFrame();  // the slot read, then checked
    EXPECT_EQ(flash(), "Vorlane:Save file missing departure ICAO") << "the slot in the file was armed";
}

// A file the plugin cannot decode (written under another key, or with a damaged header) is
// not lost to the next Save: it is kept beside the new file, byte for byte, and the message
// says where. Saves under one key, a key change and another Save leave the first key's
// slots to be had again.
TEST_F(FlightStateManagerTest, ASaveKeepsAFileItCannotDecode) {
    const std::string firstKey = flightStateScrambleKey;
    pilotObj.depICAO = "KSEA";
    openFromMenu();
    clickTag(kSnapshotSaveTag + 0);
    clickTag(kSnapshotSaveTag + 2);
    const std::string firstFile = fileBytes();
    const FlightStateSlots firstSlots = FlightState_ReadSlots();
    ASSERT_EQ(firstSlots.size(), 2u);

    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"one bit of the header flipped",
         [&] {
             std::string bytes = firstFile;
             bytes[5] = static_cast<char>(bytes[5] ^ 0x10);
             testsupport::writeFile(folder(), kFlightStateFileName, bytes);
         }},
        {"the key changed in the settings", [] { useKey("another.key.16ch"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& k : keptFiles()) fs::remove(k);
        useKey(firstKey.c_str());
        testsupport::writeFile(folder(), kFlightStateFileName, firstFile);
        c.damage();
        const std::string before = fileBytes();
        openFromMenu();
        EXPECT_NE(drawn("1: <empty>"), nullptr) << "its slots cannot be had";
        clickTag(kSnapshotSaveTag + 5);

        const std::vector<std::string> kept = keptFiles();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fileBytes(kept[0]), before) << "kept byte for byte";
        EXPECT_NE(flash().find("kept as " + fs::path(kept[0]).filename().string()), std::string::npos) << flash();
        EXPECT_EQ(FlightState_ReadSlots().count(5), 1u) << "the new file holds the save";
        const std::string row6 = muiFlightSnapshotsWin.elements[snapshotSlotLabels[5]].caption;
        EXPECT_EQ(row6.rfind("6: KSEA \xC2\xB7 FL0 Departure \xC2\xB7 ", 0), 0u) << row6;

        // Told once: the next Save finds a file it decodes and keeps nothing more.
        clickTag(kSnapshotSaveTag + 6);
        EXPECT_EQ(keptFiles().size(), 1u);
        EXPECT_EQ(FlightState_ReadSlots().size(), 2u);
    }

    // The first key's file (kept at the key change), set back under its name with its key,
    // gives its slots again.
    fs::rename(keptFiles()[0], FlightState_FilePath());
    useKey(firstKey.c_str());
    EXPECT_EQ(FlightState_ReadSlots(), firstSlots);
}

// flightstate.dat as a link to a file elsewhere: a Save replaces the link with its own file
// and leaves the file the link pointed to as it was.
TEST_F(FlightStateManagerTest, ASaveReplacesALinkAndNeverWritesThroughIt) {
    const std::string outside = testsupport::makeTempDir("snapshots-outside") + "/elsewhere.dat";
    ASSERT_TRUE(FlightState_WriteSlots({{1, "[Meta]\nsummary=one\n"}}));
    fs::rename(FlightState_FilePath(), outside);
    const std::string outsideBefore = fileBytes(outside);
    fs::create_symlink(outside, FlightState_FilePath());

    pilotObj.depICAO = "KSEA";
    openFromMenu();
    EXPECT_NE(drawn("2: one"), nullptr) << "the link is read";
    clickTag(kSnapshotSaveTag + 4);
    EXPECT_EQ(fileBytes(outside), outsideBefore) << "the file the link points to is untouched";
    EXPECT_FALSE(fs::is_symlink(FlightState_FilePath()));
    const FlightStateSlots slots = FlightState_ReadSlots();
    EXPECT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots.count(4), 1u);
    for (const auto& e : fs::directory_iterator(fs::path(outside).parent_path()))
        EXPECT_EQ(e.path(), fs::path(outside)) << "nothing is made beside it";
}

// A file far larger than one frame's share of the work (ten slots of 700 kB): the window
// shows its rows once read, a Save and a Clear on it finish frames later, and no frame does
// more than its share; the slots not touched come through whole.
TEST_F(FlightStateManagerTest, ALargeFileIsReadAndWrittenAFrameShareAtATime) {
    FlightStateSlots big;
    for (int n = 0; n < kFlightStateSlotCount; ++n) {
        std::string text = "[Meta]\nversion=1\nsummary=Slot " + std::to_string(n) + "\n[RadioLog]\n";
        for (int i = 0; text.size() < 700 * 1024; ++i)
            text += "rl_" + std::to_string(i) + "_text=12:00 ATC: N738VL, climb and maintain flight level 360\n";
        big[n] = text;
    }
    ASSERT_TRUE(FlightState_WriteSlots(big));
    const std::size_t fileSize = fs::file_size(FlightState_FilePath());
    const long framesNeeded = static_cast<long>(fileSize / kFlightStateBytesPerFrame);

    openFromMenu();  // two frames
    EXPECT_NE(drawn("1: reading..."), nullptr) << "two frames read only part of the file";
    EXPECT_TRUE(FlightState_FileWorkPending());
    long frames = 0;
    while (FlightState_FileWorkPending() && frames < 4 * framesNeeded) {
        xpsim::runFrame();
        ++frames;
    }
    EXPECT_GE(frames + 2, framesNeeded) << "no frame read more than its share";
    xpsim::runFrame();
    EXPECT_NE(drawn("1: Slot 0"), nullptr);
    EXPECT_NE(drawn("10: Slot 9"), nullptr);

    pilotObj.depICAO = "KSEA";
    hudOSD.message[0] = '\0';
    clickTag(kSnapshotSaveTag + 3);
    EXPECT_EQ(flash(), "") << "not saved within the click's frame";
    frames = 0;
    while (FlightState_FileWorkPending() && frames < 8 * framesNeeded) {
        xpsim::runFrame();
        ++frames;
    }
    EXPECT_GE(frames, framesNeeded) << "a read and a write of the whole file, a share a frame";
    EXPECT_EQ(flash().rfind("Vorlane:State saved to slot 3", 0), 0u) << flash();
    FlightStateSlots after = FlightState_ReadSlots();
    EXPECT_EQ(FlightState_GetString(FlightState_ParseIni(after[3]), "Meta", "depICAO"), "KSEA");
    after.erase(3);
    big.erase(3);
    EXPECT_EQ(after, big);
}

// At Fresno, where the magnetic variation is 15 degrees east, and under a QNH of 1000 hPa:
// saved on the stand and in cruise at FL190 (above the transition level, where the plugin
// flies by pressure altitude), moved away, then loaded, the aircraft comes back at its true
// heading and its elevation above mean sea level, as the simulator takes a place.
TEST_F(FlightStateManagerTest, ALoadPutsTheAircraftBackAtItsTrueHeadingAndElevation) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/qnh_pas", {100000.0}, &error)) << error;
    constexpr double kFresnoFieldM = 335 * 0.3048;
    xpsim::setTerrainFlat(kFresnoFieldM);
    auto value = [](const char* name) {
        std::vector<double> v;
        std::string e;
        EXPECT_TRUE(xpsim::getDatarefValues(name, &v, &e)) << e;
        return v.empty() ? 0.0 : v[0];
    };
    struct Case {
        const char* name;
        double lat, lon, headingTrue, elevationM;
        bool onGround;
    };
    const std::vector<Case> cases = {
        {"on the stand, Terminal 1 Gate 6", 36.77064478, -119.71752770, 45.4, kFresnoFieldM, true},
        {"in cruise at FL190", 36.6, -119.9, 179.9, 5790.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xpsim::placeAircraft(c.lat, c.lon, c.headingTrue, c.elevationM, c.onGround);
        xpsim::runFrames(10);
        pilotObj.depICAO = "KFAT";  // a flight filed from Fresno
        ASSERT_NEAR(value("sim/flightmodel/position/magnetic_variation"), -15.0, 0.01);
        const double savedElevation = value("sim/flightmodel/position/elevation");
        openFromMenu();
        clickTag(kSnapshotSaveTag + 0);
        clickTag(kSnapshotCloseTag);

        xpsim::placeAircraft(36.9, -120.3, 300.0, 2000.0, false);
        xpsim::runFrames(5);
        openFromMenu();
        clickTag(kSnapshotLoadTag + 0);
        xpsim::runFrame();  // read in the click's frame, applied in this one
        ASSERT_EQ(flash().rfind("Vorlane:State restored: ", 0), 0u) << flash();
        EXPECT_NEAR(value("sim/flightmodel/position/latitude"), c.lat, 1e-4);
        EXPECT_NEAR(value("sim/flightmodel/position/psi"), c.headingTrue, 1.0);
        EXPECT_NEAR(value("sim/flightmodel/position/elevation"), savedElevation, 15.0);
        clickTag(kSnapshotCloseTag);
    }
}

}  // namespace

}  // namespace file_FlightStateManagerTest
