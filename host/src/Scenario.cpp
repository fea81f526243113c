// Parsing and running scenarios.
#include "xpsim/Scenario.h"

#include "Internal.h"
#include "Display.h"
#include "TextRender.h"

#include "XPLMNavigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace xpsim {

namespace {

constexpr int kTopViewPixels = 512;  // a top-view picture is this many pixels square
// The height of a line of text, and of its capitals above the baseline (DejaVu Sans's cap
// height at the 13-boxel em), in boxels.
constexpr int kLineHeight = text::kLineHeight;
constexpr int kCapHeight = 10;

// Splits a line into words; double quotes group words, '#' outside quotes ends the line.
bool tokenize(const std::string& line, std::vector<std::string>* words, std::string* error) {
    words->clear();
    std::string cur;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                cur += c;
            continue;
        }
        if (c == '#') break;
        if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words->push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted) {
        *error = "unterminated quote";
        return false;
    }
    if (inWord) words->push_back(cur);
    return true;
}

bool isNumber(const std::string& s, double* value = nullptr) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

std::string join(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// The key press that types a printable ASCII character on a US keyboard: the character,
// its key's virtual key code and the Shift flag when Shift makes it.
bool typedKey(char c, char* ch, unsigned char* vkey, int* flags) {
    static const char kPlain[] = "-=[];'\\,./`";
    static const char kShifted[] = "_+{}:\"|<>?~";
    static const unsigned char kPunctuationKeys[] = {0xB1, 0xB0, 0xB3, 0xB2, 0xB5, 0xB4, 0xB6, 0xB7, 0xB9, 0xB8, 0xBA};
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    *ch = c;
    *flags = 0;
    if (c >= 'a' && c <= 'z') {
        *vkey = static_cast<unsigned char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
        *vkey = static_cast<unsigned char>(c);
        *flags = xplm_ShiftFlag;
    } else if (c >= '0' && c <= '9') {
        *vkey = static_cast<unsigned char>(c);
    } else if (c == ' ') {
        *vkey = 0x20;
    } else if (const char* d = c ? std::strchr(kShiftedDigits, c) : nullptr) {
        *vkey = static_cast<unsigned char>('0' + (d - kShiftedDigits));
        *flags = xplm_ShiftFlag;
    } else if (const char* p = c ? std::strchr(kPlain, c) : nullptr) {
        *vkey = kPunctuationKeys[p - kPlain];
    } else if (const char* q = c ? std::strchr(kShifted, c) : nullptr) {
        *vkey = kPunctuationKeys[q - kShifted];
        *flags = xplm_ShiftFlag;
    } else {
        return false;
    }
    return true;
}

struct VerbRule {
    size_t minArgs, maxArgs;
    size_t numericFrom, numericTo;  // args in [from, to) must be numbers
};

const std::map<std::string, VerbRule>& verbRules() {
    static const std::map<std::string, VerbRule> rules = {
        {"frames", {1, 1, 0, 1}},
        {"seconds", {1, 1, 0, 1}},
        {"set", {2, 2, 0, 0}},
        {"ramp", {3, 3, 1, 3}},
        {"place", {2, 4, 0, 4}},
        {"command", {1, 1, 0, 0}},
        {"command-begin", {1, 1, 0, 0}},
        {"command-end", {1, 1, 0, 0}},
        {"menu", {1, 2, 0, 0}},
        {"message", {1, 2, 0, 2}},
        {"click", {2, 2, 0, 2}},
        {"key", {1, 1, 0, 0}},
        {"speed", {1, 1, 0, 1}},
        {"pace", {1, 1, 0, 1}},
        {"screenshot", {1, 1, 0, 0}},
        {"click-text", {1, 2, 1, 2}},
        {"expect log", {1, 2, 1, 2}},
        {"expect speech", {1, 2, 1, 2}},
        {"expect text", {1, 2, 1, 2}},
        {"expect no-text", {1, 2, 1, 2}},
        {"expect file", {2, 3, 2, 3}},
        {"expect file-next", {2, 3, 2, 3}},
        {"expect apart", {1, 2, 1, 2}},
        {"expect inside", {1, 2, 1, 2}},
        {"type", {1, 1, 0, 0}},
        {"fly-to", {4, 5, 0, 5}},
        {"follow-lights", {1, 2, 0, 2}},
        {"top-view", {1, 2, 1, 2}},
        {"log-lights", {0, 0, 0, 0}},
        {"shift-origin", {2, 2, 0, 2}},
        {"vr", {1, 1, 0, 0}},
        {"draw-calls", {1, 1, 0, 0}},
        {"fly-fms", {1, 3, 0, 2}},
        {"terrain-peak", {4, 4, 0, 4}},
        {"terrain", {1, 1, 0, 0}},
        {"storm", {3, 4, 0, 4}},
        {"traffic", {7, 8, 2, 7}},
        {"traffic-clear", {1, 1, 0, 1}},
        {"radar-output", {1, 1, 0, 0}},
        {"answer-readbacks", {1, 1, 0, 0}},
        {"land", {3, 3, 0, 3}},
        {"taxi-to", {3, 4, 0, 4}},
        {"expect fms", {1, 2, 1, 2}},
        {"mouse-move", {2, 2, 0, 2}},
        {"click-beside-text", {3, 4, 0, 2}},
        {"point-beside-text", {3, 4, 0, 2}},
        {"wheel", {3, 3, 0, 3}},
        {"reload-plugins", {0, 0, 0, 0}},
        {"log-heap", {0, 1, 0, 0}},
        {"follow-levels", {1, 1, 0, 0}},
        {"answer-in-turn", {1, 8, 0, 0}},
        {"aircraft-dataref", {2, 2, 1, 2}},
    };
    return rules;
}

// Whether pattern is a regular expression; the message names it when not.
bool validPattern(const std::string& pattern, std::string* error) {
    try {
        std::regex check(pattern);
    } catch (const std::regex_error& e) {
        *error = "bad pattern '" + pattern + "': " + e.what();
        return false;
    }
    return true;
}

// The pattern of a verb that takes one: the words from `from` on, less a trailing
// "within S" (S into *timeout, empty without it); refused when empty or not a regular
// expression. `what` names the verb in the message.
bool takePattern(std::vector<std::string> args, size_t from, const std::string& what, std::string* pattern,
                 std::string* timeout, std::string* error) {
    timeout->clear();
    if (args.size() >= from + 2 && args[args.size() - 2] == "within") {
        *timeout = args.back();
        if (!isNumber(*timeout) || std::strtod(timeout->c_str(), nullptr) < 0) {
            *error = "'within' needs a number of seconds";
            return false;
        }
        args.resize(args.size() - 2);
    }
    *pattern = join(args, from, args.size());
    if (pattern->empty()) {
        *error = what + " needs a pattern";
        return false;
    }
    return validPattern(*pattern, error);
}

// For a verb ending in "[within S]" after its leading arguments: true when args are
// exactly those arguments, the word "within" and S; the word is removed.
bool dropWithinWord(std::vector<std::string>* args, size_t leading) {
    if (args->size() != leading + 2 || (*args)[leading] != "within") return false;
    args->erase(args->begin() + static_cast<std::ptrdiff_t>(leading));
    return true;
}

// Not inlined: GCC 12 at -O2, inlining it into parseScenarioText, reports a false
// -Wfree-nonheap-object on the word list's destructor.
[[gnu::noinline]] bool parseLine(const std::string& line, ScenarioStep* step, std::string* error) {
    std::vector<std::string> words;
    if (!tokenize(line, &words, error)) return false;
    if (words.empty()) return true;
    step->verb = words[0];
    size_t first = 1;
    if (step->verb == "expect") {
        if (words.size() < 2) {
            *error = "'expect' needs 'log', 'speech', 'text', 'no-text', 'apart', 'inside', 'fms' or 'file'";
            return false;
        }
        step->verb += " " + words[1];
        first = 2;
    }
    auto rule = verbRules().find(step->verb);
    if (rule == verbRules().end()) {
        *error = "unknown verb '" + step->verb + "'";
        return false;
    }
    std::vector<std::string> args;
    for (size_t i = first; i < words.size(); ++i) args.push_back(words[i]);
    const bool patternVerb = step->verb.rfind("expect ", 0) == 0 || step->verb == "click-text";
    if (step->verb == "expect file" || step->verb == "expect file-next") {
        // PATH REGEX [within S]: PATH relative to the sim root, inside it.
        if (args.empty() || args[0].empty() || args[0][0] == '/' || args[0].find("..") != std::string::npos) {
            *error = "'" + step->verb + "' needs a path inside the sim root";
            return false;
        }
        std::string pattern, timeout;
        if (!takePattern(args, 1, "'" + step->verb + "'", &pattern, &timeout, error)) return false;
        args = {args[0], pattern};
        if (!timeout.empty()) args.push_back(timeout);
    } else if (patternVerb) {
        std::string pattern, timeout;
        if (!takePattern(args, 0, "'" + step->verb + "'", &pattern, &timeout, error)) return false;
        args = {pattern};
        if (!timeout.empty()) args.push_back(timeout);
    } else if (step->verb == "fly-to" && args.size() > 4) {
        // LAT LON ALT_FT KNOTS [within S]: kept as five numbers, the last the time-out.
        if (!dropWithinWord(&args, 4)) {
            *error = "'fly-to' takes LAT LON ALT_FT KNOTS [within S]";
            return false;
        }
    } else if (step->verb == "menu" && args.size() > 2) {
        args = {args[0], join(args, 1, args.size())};
    } else if (step->verb == "type" && args.size() > 1) {
        args = {join(args, 0, args.size())};
    } else if (step->verb == "taxi-to" && args.size() > 3) {
        // LAT LON KNOTS [within S]: kept as four numbers, the last the time-out.
        if (!dropWithinWord(&args, 3)) {
            *error = "'taxi-to' takes LAT LON KNOTS [within S]";
            return false;
        }
    } else if (step->verb == "fly-fms" && args.size() >= 2 && args[1] == "until") {
        // KNOTS until REGEX [within S]: kept as KNOTS, S (0 for the default) and the pattern.
        std::string pattern, timeout;
        if (!takePattern(args, 2, "'fly-fms KNOTS until'", &pattern, &timeout, error)) return false;
        args = {args[0], timeout.empty() ? "0" : timeout, pattern};
    } else if (step->verb == "click-beside-text" || step->verb == "point-beside-text") {
        // DX DY REGEX [within S]: kept as DX, DY, the pattern and S when given.
        std::string pattern, timeout;
        if (args.size() < 3) {
            *error = "'" + step->verb + "' takes DX DY REGEX [within S]";
            return false;
        }
        if (!takePattern(args, 2, "'" + step->verb + "'", &pattern, &timeout, error)) return false;
        args = {args[0], args[1], pattern};
        if (!timeout.empty()) args.push_back(timeout);
    } else if ((step->verb == "follow-lights" || step->verb == "fly-fms") && args.size() == 3) {
        dropWithinWord(&args, 1);  // KNOTS within S; anything else is refused by the counts
    }
    if (step->verb == "type") {
        for (char c : args.empty() ? std::string() : args[0]) {
            char ch = 0;
            unsigned char vkey = 0;
            int flags = 0;
            if (!typedKey(c, &ch, &vkey, &flags)) {
                *error = "cannot type the character '" + std::string(1, c) + "'";
                return false;
            }
        }
    }
    if (args.size() < rule->second.minArgs || args.size() > rule->second.maxArgs) {
        *error = "'" + step->verb + "' takes " + std::to_string(rule->second.minArgs) +
                 (rule->second.maxArgs != rule->second.minArgs ? " to " + std::to_string(rule->second.maxArgs) : "") +
                 " arguments, not " + std::to_string(args.size());
        return false;
    }
    for (size_t i = rule->second.numericFrom; i < rule->second.numericTo && i < args.size(); ++i) {
        if (!isNumber(args[i])) {
            *error = "'" + args[i] + "' is not a number";
            return false;
        }
    }
    if (step->verb == "answer-in-turn") {
        for (const std::string& pattern : args)
            if (!validPattern(pattern, error)) return false;
    }
    if (step->verb == "answer-readbacks" && args[0] != "on" && args[0] != "off") {
        *error = "'answer-readbacks' takes on or off, not '" + args[0] + "'";
        return false;
    }
    if (step->verb == "follow-levels" && args[0] != "on" && args[0] != "off") {
        *error = "'follow-levels' takes on or off, not '" + args[0] + "'";
        return false;
    }
    if (step->verb == "draw-calls" && args[0] != "0" && args[0] != "1" && args[0] != "2" && args[0] != "as-run") {
        *error = "'draw-calls' takes 0, 1, 2 or as-run, not '" + args[0] + "'";
        return false;
    }
    if (step->verb == "vr" && args[0] != "on" && args[0] != "off") {
        *error = "'vr' takes on or off, not '" + args[0] + "'";
        return false;
    }
    if (step->verb == "set") {
        std::stringstream ss(args[1]);
        std::string v;
        while (std::getline(ss, v, ','))
            if (!isNumber(v)) {
                *error = "'" + v + "' is not a number";
                return false;
            }
    }
    step->args = args;
    return true;
}

// --- running ---------------------------------------------------------------------

struct Ramp {
    std::string dataref;
    double from, to, startTime, duration;
};

struct Runner {
    const Scenario& scenario;
    std::vector<Ramp> ramps;
    size_t logCursor = 0;
    size_t speechCursor = 0;
    // Per file under the sim root: where the line an expect file or file-next matched last ends.
    std::map<std::string, std::streamoff> fileCursor;
    bool answerReadbacks = false;
    bool followLevels = false;
    // The storms the scenario set: each frame the aircraft's distance from their centres, and
    // a Log.txt line whenever it flies into one ("xpsim: the aircraft flew into the storm at
    // LAT LON, radius R nm"), so that a test can tell a track beside a cell from one through it.
    struct WatchedStorm {
        double lat, lon, radiusNm;
        bool inside;
    };
    std::vector<WatchedStorm> storms;
    // The labels the pilot clicks in turn whenever they come (answer-in-turn), the next first,
    // each pattern compiled once.
    std::vector<std::regex> inTurn;
    size_t inTurnNext = 0;

    explicit Runner(const Scenario& s) : scenario(s) {}

    std::string where(const ScenarioStep& step) const { return scenario.file + ":" + std::to_string(step.line) + ": "; }

    void applyRamps() {
        const double now = simTime();
        for (auto it = ramps.begin(); it != ramps.end();) {
            const double f = it->duration <= 0 ? 1.0 : std::min(1.0, (now - it->startTime) / it->duration);
            setDatarefValues(it->dataref, {it->from + (it->to - it->from) * f}, nullptr);
            if (f >= 1.0)
                it = ramps.erase(it);
            else
                ++it;
        }
    }

    void watchStorms() {
        if (storms.empty()) return;
        const double lat = simGetd("sim/flightmodel/position/latitude");
        const double lon = simGetd("sim/flightmodel/position/longitude");
        for (WatchedStorm& w : storms) {
            const double north = (lat - w.lat) * 60.0;
            const double east = (lon - w.lon) * 60.0 * std::cos(w.lat * 3.14159265358979323846 / 180.0);
            const bool inside = std::hypot(north, east) < w.radiusNm;
            if (inside && !w.inside)
                hostLogf("the aircraft flew into the storm at %.4f %.4f, radius %.1f nm (aircraft at %.4f %.4f)", w.lat,
                         w.lon, w.radiusNm, lat, lon);
            w.inside = inside;
        }
    }

    void frame() {
        runFrame();
        watchStorms();
        applyRamps();
        // The pilot who reads every instruction back: a click on the drawn Readback label
        // once a frame shows it.
        if (answerReadbacks) {
            static const std::regex readback("^Readback$");
            if (const DrawnText* t = findClickable(readback)) click(t->clickX(), t->clickY());
        }
        if (followLevels) dialLastLevel();
        answerInTurn();
    }

    // The pilot who answers a dialog whenever it comes: the next label of the list is
    // clicked once a frame shows it, until the last has been.
    void answerInTurn() {
        if (inTurnNext >= inTurn.size()) return;
        const DrawnText* t = findClickable(inTurn[inTurnNext]);
        if (!t) return;
        hostLogf("answer-in-turn: clicking \"%s\"", t->text.c_str());
        click(t->clickX(), t->clickY());
        ++inTurnNext;
    }

    // The pilot who flies the levels given: the newest climb or descent instruction drawn
    // sets the autopilot's altitude ("flight level 130" 13000 ft, "4000 feet" 4000 ft).
    // Only a string with "limb" or "escend" in it can match: the others skip the search.
    void dialLastLevel() {
        static const std::regex level("\\b([Cc]limb|[Dd]escend)\\b.*?(flight level ([0-9]+)|([0-9]+) feet)");
        double feet = 0;
        std::smatch m;
        for (const DrawnText& t : drawnText())
            if ((t.text.find("limb") != std::string::npos || t.text.find("escend") != std::string::npos) &&
                std::regex_search(t.text, m, level))
                feet = m[3].matched ? std::strtod(m[3].str().c_str(), nullptr) * 100.0
                                    : std::strtod(m[4].str().c_str(), nullptr);
        if (feet > 0 && simGetd("sim/cockpit/autopilot/altitude") != feet) {
            simSetd("sim/cockpit/autopilot/altitude", feet);
            hostLogf("follow-levels: autopilot altitude %.0f ft", feet);
        }
    }

    void advanceSeconds(double s) {
        const long frames = std::lround(s / frameSeconds());
        for (long i = 0; i < frames; ++i) frame();
    }

    // Runs frames until `check` holds or the time-out passes; checks once at once first.
    template <typename Check>
    bool waitFor(double timeout, Check check) {
        if (check()) return true;
        const double deadline = simTime() + timeout;
        while (simTime() + 1e-9 < deadline) {
            frame();
            if (check()) return true;
        }
        return false;
    }

    static std::string tail(const std::vector<std::string>& lines, size_t from, size_t count) {
        std::string out;
        const size_t start = lines.size() > count ? std::max(from, lines.size() - count) : from;
        for (size_t i = start; i < lines.size(); ++i) out += "\n    | " + lines[i];
        return out.empty() ? " (nothing)" : out;
    }

    bool expectLines(const ScenarioStep& step, bool speech, std::string* error) {
        const std::regex re(step.args[0]);
        const double timeout = step.args.size() > 1 ? std::strtod(step.args[1].c_str(), nullptr) : 0.0;
        size_t& cursor = speech ? speechCursor : logCursor;
        auto lines = [&]() {
            std::vector<std::string> out;
            if (speech)
                for (const SpeechLine& l : speechLines()) out.push_back(l.text);
            else
                out = logLines();
            return out;
        };
        auto check = [&]() {
            const std::vector<std::string> all = lines();
            for (size_t i = cursor; i < all.size(); ++i)
                if (std::regex_search(all[i], re)) {
                    cursor = i + 1;
                    return true;
                }
            return false;
        };
        if (waitFor(timeout, check)) return true;
        *error = where(step) + "expected " + (speech ? "speech" : "a log line") + " matching /" + step.args[0] + "/" +
                 (timeout > 0 ? " within " + step.args[1] + " s" : "") +
                 "; last lines seen:" + tail(lines(), cursor, 10);
        return false;
    }

    const DrawnText* findText(const std::regex& re) {
        for (const DrawnText& t : drawnText())
            if (std::regex_search(t.text, re)) return &t;
        return nullptr;
    }

    // A label the user can click: drawn, and its middle inside what its window shows.
    const DrawnText* findClickable(const std::regex& re) {
        for (const DrawnText& t : drawnText())
            if (t.clickable() && (display::windowInVr(t.window) || display::onScreen(t.clickX(), t.clickY())) &&
                std::regex_search(t.text, re))
                return &t;
        return nullptr;
    }

    // Two strings of one window drawn over each other: their letters (the measured width
    // less blanks at either end, from the baseline up to the capitals' height) cover one another. A copy of one text
    // within 2 boxels of it (an outline, a shadow, a bold stroke) is that text, not another.
    // Blanks at either end carry no letters.
    static void letters(const DrawnText& t, float* left, float* right) {
        const size_t first = t.text.find_first_not_of(' ');
        const size_t last = t.text.find_last_not_of(' ');
        const float whole = text::measure(t.font, t.text.c_str(), static_cast<int>(t.text.size()));
        const float k = whole > 0.0f ? static_cast<float>(t.width) / whole : 1.0f;
        if (first == std::string::npos) {
            *left = *right = static_cast<float>(t.x);
            return;
        }
        *left = static_cast<float>(t.x) + k * text::measure(t.font, t.text.c_str(), static_cast<int>(first));
        *right = static_cast<float>(t.x) + k * text::measure(t.font, t.text.c_str(), static_cast<int>(last + 1));
    }

    static bool drawnOver(const DrawnText& a, const DrawnText& b) {
        if (a.window != b.window) return false;
        if (a.text == b.text && std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2) return false;
        const auto capitals = [](const DrawnText& t) { return std::max(1, t.height * kCapHeight / kLineHeight); };
        float aLeft = 0, aRight = 0, bLeft = 0, bRight = 0;
        letters(a, &aLeft, &aRight);
        letters(b, &bLeft, &bRight);
        return aLeft < bRight && bLeft < aRight && a.y < b.y + capitals(b) && b.y < a.y + capitals(a);
    }

    // The first two strings matching re drawn over each other in the last frame; false, and
    // the number of matching strings in *matching, when none are.
    bool findOverlap(const std::regex& re, const DrawnText** first, const DrawnText** second, size_t* matching) {
        std::vector<const DrawnText*> found;
        for (const DrawnText& t : drawnText())
            if (std::regex_search(t.text, re)) found.push_back(&t);
        *matching = found.size();
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size(); ++j)
                if (drawnOver(*found[i], *found[j])) {
                    *first = found[i];
                    *second = found[j];
                    return true;
                }
        return false;
    }

    // Whether the whole string shows: inside what its window shows, and on a monitor (a
    // window in VR has none). Its letters count, from the baseline up to the capitals.
    static bool wholeShown(const DrawnText& t) {
        const int right = t.x + t.width - 1, top = t.y + std::max(1, t.height * kCapHeight / kLineHeight) - 1;
        if (t.clipped && !(t.x >= t.clipLeft && right < t.clipRight && t.y >= t.clipBottom && top < t.clipTop))
            return false;
        return display::windowInVr(t.window) || (display::onScreen(t.x, t.y) && display::onScreen(right, top) &&
                                                 display::onScreen(t.x, top) && display::onScreen(right, t.y));
    }

    std::string drawnSummary() {
        std::vector<std::string> texts;
        for (const DrawnText& t : drawnText()) texts.push_back(t.text);
        return tail(texts, 0, 15);
    }

    bool step(const ScenarioStep& s, std::string* error) {
        const auto& a = s.args;
        auto num = [&](size_t i) { return std::strtod(a[i].c_str(), nullptr); };
        std::string err;
        if (s.verb == "frames") {
            for (long i = 0, n = std::lround(num(0)); i < n; ++i) frame();
        } else if (s.verb == "seconds") {
            advanceSeconds(num(0));
        } else if (s.verb == "set") {
            std::vector<double> values;
            std::stringstream ss(a[1]);
            std::string v;
            while (std::getline(ss, v, ',')) values.push_back(std::strtod(v.c_str(), nullptr));
            if (!setDatarefValues(a[0], values, &err)) return fail(s, err, error);
        } else if (s.verb == "ramp") {
            std::vector<double> current;
            if (!getDatarefValues(a[0], &current, &err) || current.empty())
                return fail(s, err.empty() ? "dataref '" + a[0] + "' has no value" : err, error);
            ramps.push_back(Ramp{a[0], current[0], num(1), simTime(), num(2)});
        } else if (s.verb == "shift-origin") {
            if (std::hypot(num(0), num(1)) > 20000.0)
                return fail(s, "the new origin must lie within 20 km of the aircraft", error);
            shiftLocalOrigin(num(0), num(1));
        } else if (s.verb == "terrain-peak") {
            if (std::fabs(num(0)) > 90.0 || std::fabs(num(1)) > 180.0)
                return fail(s, "terrain-peak needs a latitude and longitude", error);
            if (!(num(3) > 0)) return fail(s, "terrain-peak needs a radius above 0 nm", error);
            addTerrainPeak(num(0), num(1), num(2) * 0.3048, num(3) * 1852.0);
        } else if (s.verb == "terrain") {
            if (a[0] != "airports") return fail(s, "terrain knows one kind: airports", error);
            setTerrainAirports();
        } else if (s.verb == "place") {
            // The ground of the flat world is raised to the given elevation, or to the
            // elevation of an airport within 10 km.
            const double hdg = a.size() > 2 ? num(2) : 0.0;
            double elev = 0.0;
            // On the airports terrain the airport's ground is there already.
            if (a.size() > 3 || (!terrainFollowsAirports() && airportElevationNear(num(0), num(1), &elev)))
                setTerrainFlat(a.size() > 3 ? num(3) : elev);
            placeAircraft(num(0), num(1), hdg, a.size() > 3 ? num(3) : elev, true);
            loadFlight();
        } else if (s.verb == "command" || s.verb == "command-begin" || s.verb == "command-end") {
            const bool ok = s.verb == "command"         ? commandOnce(a[0])
                            : s.verb == "command-begin" ? commandBegin(a[0])
                                                        : commandEnd(a[0]);
            if (!ok) return fail(s, "no command '" + a[0] + "'", error);
        } else if (s.verb == "menu") {
            if (!pickMenu(a, &err)) return fail(s, err, error);
        } else if (s.verb == "message") {
            sendMessageFromSim(static_cast<int>(num(0)), a.size() > 1 ? static_cast<intptr_t>(num(1)) : 0);
        } else if (s.verb == "click") {
            click(static_cast<int>(num(0)), static_cast<int>(num(1)));
        } else if (s.verb == "mouse-move") {
            moveMouse(static_cast<int>(num(0)), static_cast<int>(num(1)));
        } else if (s.verb == "click-beside-text" || s.verb == "point-beside-text") {
            // A point placed by a drawn label, wherever its window stands (on the monitors
            // or in the headset): DX, DY boxels from the label's lower-left corner.
            const std::regex re(a[2]);
            if (!waitFor(a.size() > 3 ? num(3) : 0.0, [&]() { return findClickable(re) != nullptr; }))
                return fail(s, "no drawn text a user can reach matches /" + a[2] + "/; drawn:" + drawnSummary(), error);
            const DrawnText t = *findClickable(re);
            const int x = t.x + static_cast<int>(std::lround(num(0)));
            const int y = t.y + static_cast<int>(std::lround(num(1)));
            if (s.verb == "click-beside-text")
                click(x, y);
            else
                moveMouse(x, y);
        } else if (s.verb == "wheel") {
            // One event a notch, a frame apart, as a hand turns the wheel.
            const long notches = std::lround(num(2));
            for (long i = 0; i < std::labs(notches); ++i) {
                wheel(static_cast<int>(num(0)), static_cast<int>(num(1)), 0, notches > 0 ? 1 : -1);
                frame();
            }
        } else if (s.verb == "key") {
            // "ctrl+KEY": the key with Control held (ctrl+a: select all in a text field).
            const bool control = a[0].size() > 5 && a[0].compare(0, 5, "ctrl+") == 0;
            char ch = 0;
            unsigned char vkey = 0;
            if (!keyByName(control ? a[0].substr(5) : a[0], &ch, &vkey))
                return fail(s, "unknown key '" + a[0] + "'", error);
            if (!key(ch, vkey, control ? xplm_ControlFlag : 0))
                return fail(s, "no window has the keyboard focus", error);
        } else if (s.verb == "type") {
            for (char c : a[0]) {
                char ch = 0;
                unsigned char vkey = 0;
                int flags = 0;
                typedKey(c, &ch, &vkey, &flags);
                if (!key(ch, vkey, flags)) return fail(s, "no window has the keyboard focus", error);
            }
        } else if (s.verb == "speed") {
            setGroundSpeedKnots(num(0));
        } else if (s.verb == "pace") {
            if (!(num(0) >= 0.0) || num(0) > 1e6) return fail(s, "pace takes 0 (no limit) to 1000000", error);
            setMaxSpeed(num(0));
        } else if (s.verb == "answer-readbacks") {
            answerReadbacks = a[0] == "on";
        } else if (s.verb == "follow-levels") {
            followLevels = a[0] == "on";
        } else if (s.verb == "answer-in-turn") {
            inTurn.assign(a.begin(), a.end());
            inTurnNext = 0;
        } else if (s.verb == "vr") {
            setVr(a[0] == "on");
        } else if (s.verb == "draw-calls") {
            setDrawCallsPerFrame(a[0] == "as-run" ? -1 : static_cast<int>(num(0)));
        } else if (s.verb == "aircraft-dataref") {
            addAircraftPluginDataref(a[0], num(1));
        } else if (s.verb == "screenshot") {
            if (!saveScreenshot(a[0], &err)) return fail(s, "screenshot failed: " + err, error);
        } else if (s.verb == "click-text") {
            const std::regex re(a[0]);
            const double timeout = a.size() > 1 ? num(1) : 0.0;
            if (!waitFor(timeout, [&]() { return findClickable(re) != nullptr; })) {
                const DrawnText* hidden = findText(re);
                return fail(s,
                            hidden ? "\"" + hidden->text +
                                         (hidden->clickable() ? "\" is drawn off the screen: no click reaches it"
                                                              : "\" is drawn outside its window's geometry: no "
                                                                "click reaches it")
                                   : "no drawn text matches /" + a[0] + "/; drawn:" + drawnSummary(),
                            error);
            }
            const DrawnText t = *findClickable(re);
            click(t.clickX(), t.clickY());
        } else if (s.verb == "fly-to") {
            return flyTo(s, error);
        } else if (s.verb == "top-view") {
            // The scenery objects seen from above round the aircraft (e.g. lit guide lights).
            const double metresPerPixel = a.size() > 1 ? num(1) : 1.0;
            if (!(metresPerPixel > 0)) return fail(s, "top-view needs metres per pixel above 0", error);
            const TopView v = renderTopView(simGetd("sim/flightmodel/position/latitude"),
                                            simGetd("sim/flightmodel/position/longitude"), metresPerPixel,
                                            kTopViewPixels, kTopViewPixels);
            const auto fill = [&](int y, unsigned char* row) {
                std::copy_n(&v.rgb[static_cast<size_t>(y) * static_cast<size_t>(v.width) * 3],
                            static_cast<size_t>(v.width) * 3, row);
            };
            if (!savePng(a[0], v.width, v.height, fill, &err)) return fail(s, "top-view failed: " + err, error);
        } else if (s.verb == "log-lights") {
            logShownInstances();
        } else if (s.verb == "follow-lights") {
            const FollowResult r = followLights(num(0), a.size() > 1 ? num(1) : 0.0, [this]() { frame(); });
            if (!r.rowEnded)
                return fail(s, "still following the lights after " + std::to_string(r.seconds) + " s", error);
        } else if (s.verb == "traffic") {
            if (a.size() > 7 && a[7] != "ground") return fail(s, "traffic: the last word may only be 'ground'", error);
            std::string why;
            if (!trafficPlace(static_cast<int>(num(0)), a[1], num(2), num(3), num(4), num(5), num(6), a.size() > 7,
                              &why))
                return fail(s, why, error);
        } else if (s.verb == "traffic-clear") {
            std::string why;
            if (!trafficClear(static_cast<int>(num(0)), &why)) return fail(s, why, error);
        } else if (s.verb == "storm") {
            if (!addStorm(num(0), num(1), num(2), a.size() > 3 ? num(3) : 1.0, &err)) return fail(s, err, error);
            storms.push_back({num(0), num(1), num(2), false});
        } else if (s.verb == "radar-output") {
            if (a[0] != "plugin" && a[0] != "display") return fail(s, "radar-output needs plugin or display", error);
            weatherRadarSetPluginOutput(a[0] == "plugin");
        } else if (s.verb == "fly-fms") {
            if (num(0) <= 0) return fail(s, "fly-fms needs a ground speed above 0 knots", error);
            if (a.size() > 2) return flyFmsUntil(s, error);
            const FmsFlightResult r = flyFms(num(0), a.size() > 1 ? num(1) : 0.0, [this]() { frame(); });
            if (!r.reachedLast)
                return fail(s,
                            r.entriesPassed == 0 && r.seconds == 0
                                ? "fly-fms: the FMS has no entry to fly to"
                                : "fly-fms: not at the last FMS entry after " + std::to_string(r.seconds) + " s",
                            error);
        } else if (s.verb == "reload-plugins") {
            if (!reloadPlugins(&err)) return fail(s, "reload-plugins: " + err, error);
        } else if (s.verb == "log-heap") {
            hostLogf("heap in use%s%s: %zu bytes", a.empty() ? "" : " ", a.empty() ? "" : a[0].c_str(), heapInUse());
            printHeapProfile(a.empty() ? "" : a[0]);
        } else if (s.verb == "land") {
            if (std::fabs(num(0)) > 90.0 || std::fabs(num(1)) > 180.0)
                return fail(s, "land needs a latitude and longitude", error);
            const LandingResult r = landAircraft(num(0), num(1), num(2), [this]() { frame(); });
            if (!r.touchedDown) return fail(s, r.error, error);
        } else if (s.verb == "taxi-to") {
            if (num(2) <= 0) return fail(s, "taxi-to needs a ground speed above 0 knots", error);
            if (simGetd("sim/flightmodel/failures/onground_any") == 0)
                return fail(s, "taxi-to needs the aircraft on the ground", error);
            const TaxiToResult r = taxiTo(num(0), num(1), num(2), a.size() > 3 ? num(3) : 0.0, [this]() { frame(); });
            if (!r.arrived) {
                char what[160];
                std::snprintf(what, sizeof what, "taxi-to: still short of the point after %.0f s", r.seconds);
                return fail(s, what, error);
            }
        } else if (s.verb == "expect log" || s.verb == "expect speech") {
            return expectLines(s, s.verb == "expect speech", error);
        } else if (s.verb == "expect file" || s.verb == "expect file-next") {
            // A line of the file under the sim root matches (file-next: a line after the one
            // the last expect on that file matched). Each frame reads on from the end of the
            // last whole line already searched (from the start again should the file have
            // shrunk), so a long wait on a growing log costs each line once.
            const std::regex re(a[1]);
            const std::string path = simRoot() + a[0];
            std::streamoff& cursor = fileCursor[path];
            std::streamoff searched = s.verb == "expect file-next" ? cursor : 0;
            const auto matches = [&]() {
                std::ifstream in(path, std::ios::binary);
                if (!in) return false;
                in.seekg(0, std::ios::end);
                const std::streamoff size = in.tellg();
                if (size < searched) searched = 0;
                in.seekg(searched);
                std::string line;
                while (std::getline(in, line)) {
                    if (in.eof()) break;  // a line still being written: searched again once whole
                    searched += static_cast<std::streamoff>(line.size()) + 1;
                    if (std::regex_search(line, re)) {
                        cursor = searched;
                        return true;
                    }
                }
                if (!line.empty() && in.eof() && std::regex_search(line, re)) {
                    cursor = searched + static_cast<std::streamoff>(line.size());
                    return true;
                }
                return false;
            };
            if (!waitFor(a.size() > 2 ? num(2) : 0.0, matches))
                return fail(
                    s,
                    "no line of " + a[0] + " matches /" + a[1] + "/" + (std::ifstream(path) ? "" : " (no such file)"),
                    error);
        } else if (s.verb == "expect text") {
            const std::regex re(a[0]);
            const double timeout = a.size() > 1 ? num(1) : 0.0;
            if (!waitFor(timeout, [&]() { return findText(re) != nullptr; }))
                return fail(s, "expected drawn text matching /" + a[0] + "/; drawn:" + drawnSummary(), error);
        } else if (s.verb == "expect no-text") {
            // Nothing drawn matches, on this frame nor on any frame of the next S seconds.
            const std::regex re(a[0]);
            const double deadline = simTime() + (a.size() > 1 ? num(1) : 0.0);
            for (;;) {
                if (const DrawnText* t = findText(re))
                    return fail(s, "drawn text \"" + t->text + "\" matches /" + a[0] + "/", error);
                if (simTime() + 1e-9 >= deadline) break;
                frame();
            }
        } else if (s.verb == "expect apart") {
            // On the first frame (within S seconds) that draws two or more strings matching,
            // none of them lies over another in its window.
            const std::regex re(a[0]);
            const double timeout = a.size() > 1 ? num(1) : 0.0;
            const DrawnText *first = nullptr, *second = nullptr;
            size_t matching = 0;
            bool over = false;
            waitFor(timeout, [&]() {
                over = findOverlap(re, &first, &second, &matching);
                return matching >= 2;
            });
            if (matching < 2)
                return fail(s, "expected two or more drawn texts matching /" + a[0] + "/; drawn:" + drawnSummary(),
                            error);
            if (over) {
                char what[80];
                std::snprintf(what, sizeof what, "\" at (%d, %d), %d wide, and \"", first->x, first->y, first->width);
                char at[64];
                std::snprintf(at, sizeof at, "\" at (%d, %d), %d wide", second->x, second->y, second->width);
                return fail(s, "drawn over each other: \"" + first->text + what + second->text + at, error);
            }
        } else if (s.verb == "expect inside") {
            // On the first frame (within S seconds) that draws a string matching, each one
            // matching shows whole.
            const std::regex re(a[0]);
            const double timeout = a.size() > 1 ? num(1) : 0.0;
            if (!waitFor(timeout, [&]() { return findText(re) != nullptr; }))
                return fail(s, "expected drawn text matching /" + a[0] + "/; drawn:" + drawnSummary(), error);
            for (const DrawnText& t : drawnText()) {
                if (!std::regex_search(t.text, re) || wholeShown(t)) continue;
                char where[96];
                std::snprintf(where, sizeof where, "\" at (%d, %d), %d wide, is cut by its window or the screen", t.x,
                              t.y, t.width);
                return fail(s, "drawn text \"" + t.text + where, error);
            }
        } else if (s.verb == "expect fms") {
            // The FMS's destination ("flying to") entry, by its ident as the FMS page shows it.
            const std::regex re(a[0]);
            const double timeout = a.size() > 1 ? num(1) : 0.0;
            if (!waitFor(timeout, [&]() { return std::regex_search(fmsDestinationIdent(), re); }))
                return fail(s,
                            "expected the FMS flying to /" + a[0] + "/; it flies to entry " +
                                std::to_string(XPLMGetDestinationFMSEntry()) + " '" + fmsDestinationIdent() + "'",
                            error);
        }
        return true;
    }

    // fly-to LAT LON ALT_FT KNOTS [within S]: a straight flight to the point in the air,
    // re-aimed every frame, climbing or descending at up to 3000 ft/min (a transport's
    // usual rate); ends level at the point, at the altitude that rate reached. Without "within" it may take twice the
    // straight-line time plus a minute.
    bool flyTo(const ScenarioStep& s, std::string* error) {
        const auto& a = s.args;
        auto num = [&](size_t i) { return std::strtod(a[i].c_str(), nullptr); };
        const double lat = num(0), lon = num(1), altFt = num(2), knots = num(3);
        if (knots <= 0) return fail(s, "fly-to needs a ground speed above 0 knots", error);
        constexpr double kMaxFpm = 3000.0;
        const double mps = knots * kKnotsToMps;
        double dist = steerAircraftToward(lat, lon, altFt, knots, kMaxFpm);
        const double timeout = a.size() == 5 ? num(4) : 2.0 * dist / mps + 60.0;
        const double deadline = simTime() + timeout;
        while (dist > mps * frameSeconds()) {
            if (simTime() + 1e-9 >= deadline) {
                char what[160];
                std::snprintf(what, sizeof what, "fly-to: still %.0f m from the point after %.0f s", dist, timeout);
                return fail(s, what, error);
            }
            frame();
            dist = steerAircraftToward(lat, lon, altFt, knots, kMaxFpm);
        }
        arriveAircraftAt(lat, lon);
        return true;
    }

    // fly-fms KNOTS until REGEX [within S]: the autopilot flies the FMS plan until a frame
    // draws a text matching REGEX that was not drawn when the verb began (an instruction the
    // pilot has to act on); then the pilot takes over, the aircraft level on its track.
    bool flyFmsUntil(const ScenarioStep& s, std::string* error) {
        const auto& a = s.args;
        const std::regex re(a[2]);
        auto matching = [&]() {
            std::vector<std::string> out;
            for (const DrawnText& t : drawnText())
                if (std::regex_search(t.text, re)) out.push_back(t.text);
            return out;
        };
        const std::vector<std::string> before = matching();
        auto seen = [&]() {
            for (const std::string& t : matching())
                if (std::find(before.begin(), before.end(), t) == before.end()) return true;
            return false;
        };
        const FmsFlightResult r = flyFms(
            std::strtod(a[0].c_str(), nullptr), std::strtod(a[1].c_str(), nullptr), [this]() { frame(); }, seen);
        if (r.stopped) return true;
        if (r.entriesPassed == 0 && r.seconds == 0) return fail(s, "fly-fms: the FMS has no entry to fly to", error);
        char what[96];
        std::snprintf(what, sizeof what, "fly-fms: %s after %.0f s without a drawn text matching /",
                      r.reachedLast ? "at the last FMS entry" : "still flying", r.seconds);
        return fail(s, what + a[2] + "/; drawn:" + drawnSummary(), error);
    }

    static std::string fmsDestinationIdent() {
        const int index = XPLMGetDestinationFMSEntry();
        if (index < 0 || index >= XPLMCountFMSEntries()) return std::string();
        char id[256] = {};
        XPLMGetFMSEntryInfo(index, nullptr, id, nullptr, nullptr, nullptr, nullptr);
        return id;
    }

    bool fail(const ScenarioStep& s, const std::string& what, std::string* error) {
        *error = where(s) + what;
        return false;
    }

    static bool keyByName(const std::string& name, char* ch, unsigned char* vkey) {
        static const std::map<std::string, std::pair<char, unsigned char>> named = {
            {"RETURN", {13, 0x0D}}, {"ENTER", {13, 0xBB}},   {"ESCAPE", {27, 0x1B}}, {"TAB", {9, 0x09}},
            {"BACK", {8, 0x08}},    {"DELETE", {0, 0x2E}},   {"SPACE", {' ', 0x20}}, {"LEFT", {28, 0x25}},
            {"RIGHT", {29, 0x27}},  {"UP", {30, 0x26}},      {"DOWN", {31, 0x28}},   {"HOME", {0, 0x24}},
            {"END", {0, 0x23}},     {"PERIOD", {'.', 0xB9}}, {"COMMA", {',', 0xB7}}, {"MINUS", {'-', 0xB1}},
        };
        auto it = named.find(name);
        if (it != named.end()) {
            *ch = it->second.first;
            *vkey = it->second.second;
            return true;
        }
        if (name.size() >= 2 && name[0] == 'F' && isNumber(name.substr(1))) {
            const int n = std::atoi(name.c_str() + 1);
            if (n < 1 || n > 24) return false;
            *ch = 0;
            *vkey = static_cast<unsigned char>(0x70 + n - 1);
            return true;
        }
        if (name.size() != 1) return false;
        const char c = name[0];
        *ch = c;
        if (c >= 'a' && c <= 'z')
            *vkey = static_cast<unsigned char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            *vkey = static_cast<unsigned char>(c);
        else if (c == '/')
            *vkey = 0xB8;
        else
            return false;
        return true;
    }
};

}  // namespace

bool parseScenarioText(const std::string& text, const std::string& name, Scenario* out, std::string* error) {
    out->file = name;
    out->steps.clear();
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        ScenarioStep step;
        std::string err;
        if (!parseLine(line, &step, &err)) {
            if (error) *error = name + ":" + std::to_string(number) + ": " + err;
            return false;
        }
        if (step.verb.empty()) continue;
        step.line = number;
        step.text = line;
        out->steps.push_back(std::move(step));
    }
    return true;
}

bool parseScenario(const std::string& path, Scenario* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open scenario";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseScenarioText(ss.str(), path, out, error);
}

bool runScenario(const Scenario& scenario, std::string* error) {
    Runner runner(scenario);
    std::string err;
    for (const ScenarioStep& step : scenario.steps) {
        if (!runner.step(step, &err)) {
            if (error) *error = err;
            hostLogf("scenario failed: %s", err.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace xpsim
