// Scenarios: small line-based scripts that drive the simulated X-Plane, one verb a line,
// '#' starts a comment.
//
//   frames N                        seconds S
//   set DATAREF VALUE[,VALUE...]    ramp DATAREF TO_VALUE OVER_SECONDS
//   place LAT LON [HDG_DEG [ELEV_M]]           (on the ground, engines as they are; then
//                                               the flight loads there: 102, 103, 104)
//   command NAME                    command-begin NAME          command-end NAME
//   menu ITEM TEXT                  message NUMBER [PARAM]
//   click X Y                       key KEY                     speed KNOTS
//   wheel X Y NOTCHES               (the mouse wheel there, one event a notch, a frame apart)
//   click-text REGEX [within S]     screenshot FILE             type TEXT
//   expect log REGEX [within S]     expect speech REGEX [within S]
//   expect text REGEX [within S]     expect fms REGEX [within S]   (the FMS's destination entry's ident)
//   terrain-peak LAT LON ELEV_FT RADIUS_NM     (a cone of terrain standing on the ground)
//   follow-lights KNOTS [within S]  (taxis along the lit guide lights, nearest one ahead
//                                    first, until the row ends; fails when it has not
//                                    ended within S, 600 s without "within")
//   log-lights                      (logs each scenery object shown: where it stands, its
//                                    heading and its object, one line each, as they were created)
//   pace X                           (from now on at most X simulated seconds a wall-clock
//                                    second, as --max-speed; 0: no limit. "pace 1" before an
//                                    expectation that waits for a plugin's worker makes its
//                                    "within" a wall-clock bound, the wait ending with the event)
//   draw-calls 0|1|2|as-run          (how many times a frame each shown window's draw
//                                    callback runs from now on: X-Plane promises no
//                                    count; as-run: as the run's options say)
//
// Words may be quoted with double quotes. A ramp runs in the background while later
// lines advance the clock. "expect log" and "expect speech" look at the lines written
// since the previous match of the same kind, so two expectations need two lines;
// "expect text" looks at the text drawn in the last frame. "type" presses one key per
// character of TEXT (printable ASCII, Shift where a US keyboard needs it) on the window
// with the keyboard focus. Without "within" an
// expectation is checked once, at once.
#pragma once

#include <string>
#include <vector>

namespace xpsim {

struct ScenarioStep {
    int line = 0;
    std::string verb;               // "expect log" and the like are one verb
    std::vector<std::string> args;  // for expectations: the pattern, then the time-out if any
    std::string text;               // the line as written, for messages
};

struct Scenario {
    std::string file;
    std::vector<ScenarioStep> steps;
};

// Parses and checks every line; on a bad line returns false with "FILE:LINE: message".
bool parseScenario(const std::string& path, Scenario* out, std::string* error);
bool parseScenarioText(const std::string& text, const std::string& name, Scenario* out, std::string* error);

// Runs a scenario on the started host. Returns false at the first step that fails, with
// "FILE:LINE: what was expected; what was seen" in *error.
bool runScenario(const Scenario& scenario, std::string* error);

}  // namespace xpsim
