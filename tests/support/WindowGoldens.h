// A window's frame against its reviewed golden files in tests/fixtures/golden/: the strings
// the window drew in the last frame (position, colour and text, one a line) and a screenshot
// of the screen. With VORLANE_UPDATE_GOLDEN set the files are written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "PngFile.h"
#include "xpsim/Host.h"

namespace testsupport {

inline std::string goldenPath(const std::string& file) {
    return std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/" + file;
}

// Every string the window drew in the last frame: position, colour and text.
inline std::string drawnInWindow(const void* window) {
    std::ostringstream out;
    for (const xpsim::DrawnText& t : xpsim::drawnText()) {
        if (t.window != window) continue;
        char colour[64];
        std::snprintf(colour, sizeof colour, "%.2f %.2f %.2f", static_cast<double>(t.rgb[0]),
                      static_cast<double>(t.rgb[1]), static_cast<double>(t.rgb[2]));
        out << t.x << ' ' << t.y << " (" << colour << ") " << t.text << '\n';
    }
    return out.str();
}

inline void expectGoldenText(const std::string& name, const std::string& got) {
    const std::string path = goldenPath(name + ".txt");
    if (std::getenv("VORLANE_UPDATE_GOLDEN")) {
        std::ofstream(path) << got;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << name;
}

inline void expectGoldenScreenshot(const std::string& name) {
    const std::string golden = goldenPath(name + ".png");
    const std::string shot = xpsim::simRoot() + name + ".png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    RgbImage got;
    ASSERT_TRUE(readPng(shot, &got));
    if (updateGoldenIfAsked(golden, got)) return;
    expectMatchesGolden(golden, got);
}

}  // namespace testsupport
