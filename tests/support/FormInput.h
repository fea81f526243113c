// The File Flight Plan form and the other toolkit windows as a user fills them under the
// simulated host: a scenario's verbs run in this process (click, key, type), a text field
// clicked, emptied and typed into; and the form's filing globals put back after a test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/FilingState.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "xpsim/Scenario.h"

namespace testsupport {

// Runs the scenario lines in this process; a failed line fails the test.
inline void runScenarioText(const std::string& text) {
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText(text, "test.scn", &scenario, &error)) << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
}

// Clicks into the window's field where the last frame drew it, erases what it holds and
// types the text, as a user does.
inline void typeIntoField(const MUI_Window& window, int index, const std::string& text) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, window.elementCount);
    const MUI_Element& e = window.elements[index];
    std::ostringstream s;
    s << "click " << static_cast<int>((e.x0 + e.x1) / 2) << ' ' << static_cast<int>((e.y0 + e.y1) / 2) << '\n'
      << "key END\n";
    for (std::size_t i = 0; i < std::string(e.text).size(); ++i) s << "key BACK\n";
    if (!text.empty()) s << "type \"" << text << "\"\n";
    runScenarioText(s.str());
}

// The form's filing globals as at load: no Insert armed, nothing filed headless.
inline void resetFilingGlobals() {
    fileFlightPlanInsertPending = fileFlightPlanInsertFrames = fileFlightPlanInsertAborted = 0;
    planOnlyInsert = fileFlightPlanHeadless = false;
    pianoDiVolo.clear();
    arrAirportICAO.clear();
    lookForSTAR = 0;
    fileFlightPlanFields = FileFlightPlanFields();
}

}  // namespace testsupport
