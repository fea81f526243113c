// A fresh simulated X-Plane for each test of the host.
#pragma once

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "DrawnLabels.h"
#include "xpsim/Host.h"

#include <string>
#include <utility>
#include <vector>

class HostTest : public ::testing::Test {
protected:
    // An empty sim root unless a test asks for the sample scenery first.
    void SetUp() override { startHost(testsupport::makeTempDir("host")); }
    void TearDown() override { xpsim::stop(); }

    // `monitors` empty: the host's one 1920 x 1080 monitor. `xplmVersion` 0: the usual SDK
    // of the major version.
    void startHost(const std::string& root, int xpMajor = 12, double fps = 30.0,
                   std::vector<xpsim::Monitor> monitors = {}, int xplmVersion = 0) {
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = root;
        o.xpMajor = xpMajor;
        o.xplmVersion = xplmVersion;
        o.fps = fps;
        o.monitors = std::move(monitors);
        o.noRaster = !rasterise_;
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
    }

    // Frames run without rasterisation (xpsim::Options::noRaster) unless a fixture sets this
    // before the host starts: every draw callback and its GL calls still run and the strings
    // are recorded for drawn(), and a screenshot draws its frame again in full, but a test
    // that reads GL's pixels itself (or tests the host's drawing) needs them rasterised.
    bool rasterise_ = false;

    void startSampleSim(int xpMajor = 12) { startHost(testsupport::copySampleSim(), xpMajor); }

    int load(const std::string& testPluginName) {
        std::string error;
        const int id = xpsim::loadPlugin(testsupport::testPlugin(testPluginName), &error);
        EXPECT_GE(id, 0) << error;
        return id;
    }

    // The last string drawn in the last frame that matches text exactly; null for none.
    static const xpsim::DrawnText* drawn(const std::string& text) { return testsupport::drawnLabel(text); }
    // A click on the middle of that string, as a user clicks a label; false when it is not
    // drawn or no window took the click.
    static bool click(const std::string& text) { return testsupport::clickLabel(text); }

    bool logHas(const std::string& text) const {
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};
