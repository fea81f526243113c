// A fresh flight for the tests of the plugin's own code (vorlane_tests): the flight
// object, the main tick's state and the settings globals back to what they are when the
// plugin is loaded, before and after each test, so tests pass in any order and alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "core/DeveloperMode.h"
#include "core/FirstFrame.h"
#include "core/FlightLoops.h"
#include "core/MainTick.h"
#include "core/Pilot.h"
#include "core/PluginState.h"
#include "core/Settings.h"
#include "core/TeleportWatch.h"
#include "core/TickState.h"
#include "flightplan/FilingState.h"
#include "taxi/TaxiRoute.h"

namespace testsupport {

// settings.ini as a first run writes it, taken before the first test changes anything.
// Stand-in for the settings module's own reset to first-run values (see resetSettings).
class FirstRunSettings : public ::testing::Environment {
public:
    static const std::string& text() { return text_; }

    void SetUp() override {
        xpsim::Options o;
        o.simRoot = makeTempDir("first-run");
        std::string error;
        if (!xpsim::start(o, &error)) return;
        fs::create_directories(fs::path(PluginFolderFilePath(kSettingsFileName)).parent_path());
        writeSettings();
        text_ = readFile(PluginFolderFilePath(kSettingsFileName));
        xpsim::stop();
    }

private:
    static inline std::string text_;
};

inline const bool kFirstRunSettingsRegistered = (::testing::AddGlobalTestEnvironment(new FirstRunSettings), true);

// The flight object as constructed at load, and the per-flight globals around it.
inline void resetFlight() {
    pilotObj.~pilot();
    new (&pilotObj) pilot();
    taxiGuide.clear();
    isFPFiled = 0;
    engineRunning = 0;
    conflictingPluginDetected = 0;
    teleportWatch = TeleportWatch();
}

// The main tick's published state and its first-frame set-up, due again.
inline void resetTick() {
    simulatorPause = 0;
    cachedWindHeading = 0;
    cachedWindSpeed = 0;
    cachedElapsedTime = 0.0f;
    airborneStart = 0.0f;
    actualFrequency = 0.0;
    MainTick_Init();
    alreadyChecked = false;
    actualFrequencyRef = nullptr;
    acfNameRef = nullptr;
    actualAptICAO[0] = '\0';
}

// The settings globals at their first-run values. Needs a running host.
// Replace the stand-in below by the settings module's reset once it has one; until then
// the first-run settings.ini is read back, which sets every global the file holds.
inline void resetSettings() {
    developerDEBUG = false;
    flightStatsIsActive = false;
    userVoice[0] = '\0';
    vociRandom.clear();
    vociCustom = false;
    if (FirstRunSettings::text().empty() || !xpsim::running()) return;
    const fs::path path = PluginFolderFilePath(kSettingsFileName);
    const bool hadFolder = fs::exists(path.parent_path());
    const bool hadFile = fs::exists(path);
    const std::string kept = hadFile ? readFile(path.string()) : std::string();
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << FirstRunSettings::text();
    readSettings();
    if (hadFile)
        std::ofstream(path, std::ios::binary) << kept;
    else if (hadFolder)
        fs::remove(path);
    else
        fs::remove_all(path.parent_path());
}

inline void resetGlobalState() {
    resetFlight();
    resetTick();
    resetSettings();
}

}  // namespace testsupport

// A host, and a fresh flight before and after each test.
class FreshFlightTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        testsupport::resetGlobalState();
    }
    void TearDown() override {
        testsupport::resetGlobalState();
        HostTest::TearDown();
    }
};
