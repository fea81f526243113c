// xpsim: runs a plugin in a simulated X-Plane, from the command line.
#include "xpsim/Host.h"
#include "xpsim/NetworkPace.h"
#include "xpsim/Scenario.h"
#include "xpsim/SoundFile.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace xpsim {
// onCrash tells a crash in a plugin from one in the host by this text: empty is reported as a
// crash in the host. The signature here must stay the same as the definition's, or the program no
// longer links.
std::string currentPluginCallDescription();
}

namespace {

// Printed to stdout for --help and to stderr after a usage error. Nothing ties it to the parsing
// in main, so an option added, renamed or given another range there has to be changed here by hand
// as well.
const char* const kUsage =
    "usage: xpsim [--sim-root DIR] [--plugin PATH]... [--scripted-plugin SIGNATURE]... [--xp 11|12]\n"
    "             [--xplm 400..420]\n"
    "             [--frames N | --seconds S] [--fps F] [--max-speed X] [--network-pace X]\n"
    "             [--slow-callback-ms MS]\n"
    "             [--slow-cpu-ms MS] [--frame-times FILE] [--scenario FILE] [--dataref NAME]...\n"
    "             [--monitors L,T,R,B[;L,T,R,B...]] [--windowed] [--main-menu] [--shuffle-listings]\n"
    "             [--mac-paths] [--frozen-ground] [--no-raster] [--vary-draws SEED] [--ui-scale X]\n"
    "             [--own-cpu] [--sound-file FILE.wav] [--screenshot FILE.png] [--quiet] [--verbose]\n"
    "\n"
    "Loads each plugin into a simulated X-Plane whose root folder is DIR (default: the\n"
    "current folder), runs the scenario, then N frames or S seconds (300 frames when\n"
    "neither a scenario nor a length is given), prints the datarefs asked for and the\n"
    "speech transcript, and unloads the plugins. Exit status: 0 success, 1 a scenario\n"
    "expectation failed, a plugin called the SDK from a thread other than the\n"
    "simulator's main thread, or made an SDK call the SDK's documentation forbids (named on\n"
    "stderr: a window callback left null, a weather setter outside a before-flight-model\n"
    "flight loop, a drawing call from a flight loop, a radar texture before XPLM 411), 2 bad\n"
    "usage or input, 3 a plugin failed to load; a crash in a plugin is reported and ends the\n"
    "program with that signal.\n"
    "At exit it prints the longest wall time one plugin callback took, and which (the start\n"
    "and stop calls apart).\n"
    "\n"
    "--xplm V: with --xp 12, the SDK version XPLMGetVersions reports (400 for X-Plane 12.0,\n"
    "             411 for 12.1); what came in a later SDK is not there (default 420).\n"
    "--max-speed X: at most X simulated seconds per wall-clock second (1 is the real\n"
    "             simulator's pace); without it frames run as fast as they can.\n"
    "--network-pace X: while a plugin's network transfer (libcurl) is under way, and while\n"
    "             the thread that made it is still awake after it, at most X simulated\n"
    "             seconds per wall-clock second: a frame waits for the answer or for the\n"
    "             wall clock, whichever comes first. At 1 an answer takes as\n"
    "             much simulated time as wall-clock time, as in X-Plane; the rest runs as fast\n"
    "             as --max-speed lets it.\n"
    "--slow-callback-ms MS: at exit, also list every callback that took longer than MS.\n"
    "--slow-cpu-ms MS: at exit, also list every callback that used more than MS of the\n"
    "             simulator's thread's CPU time, with its kind, window, frame, sim time and\n"
    "             the Log.txt lines written before and during it.\n"
    "--own-cpu: time the host's work inside each callback (its SDK calls and the GL calls,\n"
    "             whose rendering the graphics driver and card do in X-Plane) apart from the\n"
    "             plugin's own CPU time; at exit, also print the longest callback less the\n"
    "             host's calls and the most of the plugin's own CPU time one callback used,\n"
    "             and judge --slow-cpu-ms by it. Mesa's\n"
    "             shader cache is off, so each run compiles the same shaders.\n"
    "--frame-times FILE: write one line a frame to FILE: the plugins' callbacks in it, their\n"
    "             wall and CPU time added up and the host's time inside their SDK calls, the\n"
    "             longest one and the Log.txt lines they wrote.\n"
    "--no-raster: draw callbacks and their GL calls run, but no pixel is drawn; a screenshot\n"
    "             draws its frame again in full.\n"
    "--vary-draws SEED: each shown window's draw callback runs 0, 1 or 2 times a frame (X-Plane\n"
    "             promises no count), the counts drawn from SEED: the same seed, the same run.\n"
    "--ui-scale X: the user's interface scale, X pixels a boxel (1.5 for 150 %); the frame buffer\n"
    "             and screenshots are X times the desktop's size in boxels.\n"
    "--windowed: the simulator runs in a window, so no monitor is reported to plugins.\n"
    "--main-menu: start at the main menu, with no flight until a scenario places the aircraft.\n"
    "--shuffle-listings: list every folder in a random order.\n"
    "--frozen-ground: y_agl and onground_any/_all keep their values while a plugin holds the\n"
    "             plane path (X-Plane does not promise that they follow it).\n"
    "--sound-file FILE: the OpenAL devices plugins open for themselves play into FILE (WAV,\n"
    "             one channel, 16 bits, 24 kHz) on the simulator's clock: each frame adds its own\n"
    "             length of sound, however fast the frames run, as a sound card would at pace 1.\n"
    "--mac-paths: give paths in macOS's legacy colon-separated form to plugins that have not\n"
    "             enabled XPLM_USE_NATIVE_PATHS.\n";

// Reports the signal and the plugin call it came in, then lets the signal end the process as it
// would have without a handler.
void onCrash(int sig) {
    const std::string where = xpsim::currentPluginCallDescription();
    char buf[1024];
    const int n = std::snprintf(buf, sizeof buf, "\nxpsim: CRASH: signal %d (%s)%s%s\n", sig, strsignal(sig),
                                where.empty() ? " in the host" : " in plugin ", where.c_str());
    // snprintf returns the length the whole message would have had, which can exceed the buffer,
    // so the count is cut to the 1023 characters that fit before the terminator. write goes
    // straight to descriptor 2, with no stdio buffer that would be lost when the process dies.
    if (n > 0) (void)!write(2, buf, static_cast<size_t>(std::min(n, static_cast<int>(sizeof buf) - 1)));
    // With the default action back in place, the raised signal ends the process, and the caller's
    // shell sees that signal as the exit reason. Without this line the raise would only lead back
    // into this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Returns the exit status for bad usage, so that main can report and leave in one statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "xpsim: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Reads "L,T,R,B" groups separated by semicolons and appends them to *out, so a second --monitors
// adds to the first. On a bad group it returns false with the groups before it already appended;
// main then ends with a usage error.
bool parseMonitors(const std::string& text, std::vector<xpsim::Monitor>* out) {
    size_t start = 0;
    // The comparison includes start == size, so an empty text or a trailing semicolon yields one
    // last empty group, which fails the scan below and rejects the value.
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        xpsim::Monitor m;
        char tail = 0;
        // The extra %c catches anything after the fourth number: "0,1080,1920,0" converts 4 fields
        // and passes, "0,1080,1920,0x" converts 5 and is refused. Right must exceed left and top
        // must exceed bottom, because y grows upwards here.
        if (std::sscanf(one.c_str(), "%d,%d,%d,%d%c", &m.left, &m.top, &m.right, &m.bottom, &tail) != 4 ||
            m.right <= m.left || m.top <= m.bottom)
            return false;
        out->push_back(m);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return !out->empty();
}

// Accepts the text only if strtod consumed all of it: "2.5" and "1e3" pass, "12ms" stops at the m
// and fails, and an empty text fails because nothing was consumed. *out is written even on
// failure. strtod also takes "nan" and "inf", so callers that need a range must check it.
bool parseNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// --frame-times: the plugins' callbacks added up frame by frame, one line a frame, written
// when the next frame's first callback returns (and the last at exit). It only measures:
// the simulator runs as without it.
class FrameTimes {
public:
    // Truncates what an earlier run left in the file and writes the column names, whose order must
    // match the format in flush().
    bool open(const std::string& path) {
        out_.open(path, std::ios::out | std::ios::trunc);
        if (!out_) return false;
        out_ << "# frame\tsim_s\twall_ms\tcpu_ms\thost_ms\tcalls\tlongest_ms\tlog_from\tlog_to\tlongest_call\n";
        return true;
    }
    // Adds one finished callback to the current frame's sums. Callbacks have to arrive in frame
    // order: the first one with another frame number closes the row before it. With calls in
    // frames 7, 7 and 9, the third call writes the row for 7 and starts 9; frame 8 gets no row.
    void add(const xpsim::PluginCallTiming& t) {
        if (calls_ > 0 && t.frame != frame_) flush();
        // The frame's first callback fixes its number, time and first log position, while logTo_
        // below moves on with each call, so the two span the log lines from before the first
        // callback to after the last.
        if (calls_ == 0) {
            frame_ = t.frame;
            simTime_ = t.simTime;
            logFrom_ = t.logLinesBefore;
        }
        ++calls_;
        wallMs_ += t.milliseconds;
        cpuMs_ += t.cpuMilliseconds;
        hostMs_ += t.hostMilliseconds;
        logTo_ = t.logLinesAfter;
        // With >= rather than >, a frame whose calls all measured 0 ms still names one, as
        // longestMs_ starts at 0. Of equally long calls the later one is kept.
        if (t.milliseconds >= longestMs_) {
            longestMs_ = t.milliseconds;
            longest_ = t.what + (t.window.empty() ? "" : " of '" + t.window + "'");
        }
    }
    // Writes the row and clears the sums. With no call collected it does nothing, so calling it
    // twice or after a run without callbacks adds no empty row.
    void flush() {
        if (calls_ == 0) return;
        char line[160];
        std::snprintf(line, sizeof line, "%ld\t%.3f\t%.4f\t%.4f\t%.4f\t%d\t%.4f\t%zu\t%zu\t", frame_, simTime_, wallMs_,
                      cpuMs_, hostMs_, calls_, longestMs_, logFrom_, logTo_);
        // The callback's name is streamed apart from the fixed buffer, since its length has no
        // bound, and it comes last in the row.
        out_ << line << longest_ << '\n';
        // Going back to 0 is what makes add() take the next call as the first of a frame; the
        // frame number, time and log positions need no reset because add() then overwrites them.
        calls_ = 0;
        wallMs_ = cpuMs_ = hostMs_ = longestMs_ = 0.0;
        longest_.clear();
    }

private:
    std::ofstream out_;
    long frame_ = 0;
    double simTime_ = 0.0, wallMs_ = 0.0, cpuMs_ = 0.0, hostMs_ = 0.0, longestMs_ = 0.0;
    // Also tells whether a row is open: frame_, simTime_ and the log positions mean something only
    // while this is above 0.
    int calls_ = 0;
    size_t logFrom_ = 0, logTo_ = 0;
    std::string longest_;
};

}  // namespace

int main(int argc, char** argv) {
    // Most settings gather here until start() reads them; the sound file and the network pace go
    // straight to their own setters while the arguments are parsed, thus also before start().
    xpsim::Options options;
    options.simRoot = ".";
    std::vector<std::string> plugins, scripted, datarefs;
    std::string scenarioPath, screenshotPath, frameTimesPath;
    // Negative means not given, for this and for seconds. An explicit 0 counts as given, so it
    // keeps the default of 300 frames from running.
    long frames = -1;
    double seconds = -1;
    bool quiet = false;
    bool ownCpu = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and steps i past it, or returns null at
        // the end of the line. It takes whatever follows, so in "--frames --quiet" the value is
        // "--quiet", which then fails as a number.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        double number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--windowed") {
            options.windowed = true;
        } else if (arg == "--main-menu") {
            options.startAtMainMenu = true;
        } else if (arg == "--shuffle-listings") {
            options.shuffleListings = true;
        } else if (arg == "--mac-paths") {
            options.macLegacyPaths = true;
        } else if (arg == "--frozen-ground") {
            options.frozenGroundUnderOverride = true;
        } else if (arg == "--no-raster") {
            options.noRaster = true;
        } else if (arg == "--own-cpu") {
            ownCpu = true;
        } else if (arg == "--sim-root" || arg == "--plugin" || arg == "--scripted-plugin" || arg == "--xp" ||
                   arg == "--xplm" || arg == "--frames" || arg == "--seconds" || arg == "--fps" || arg == "--scenario" ||
                   arg == "--dataref" || arg == "--monitors" || arg == "--screenshot" || arg == "--max-speed" ||
                   arg == "--network-pace" || arg == "--slow-callback-ms" || arg == "--slow-cpu-ms" ||
                   arg == "--vary-draws" || arg == "--ui-scale" || arg == "--frame-times" || arg == "--sound-file") {
            // An option that takes a value has to be named in the condition above and given a
            // branch below. The final else stands for --fps, so a numeric option without a branch
            // of its own would set the frame rate.
            const char* v = value(arg.c_str());
            if (!v) return usageError(arg + " needs a value");
            if (arg == "--sim-root")
                options.simRoot = v;
            else if (arg == "--plugin")
                plugins.push_back(v);
            else if (arg == "--scripted-plugin")
                scripted.push_back(v);
            else if (arg == "--scenario")
                scenarioPath = v;
            else if (arg == "--dataref")
                datarefs.push_back(v);
            else if (arg == "--screenshot")
                screenshotPath = v;
            else if (arg == "--frame-times")
                frameTimesPath = v;
            else if (arg == "--sound-file")
                xpsim::setSoundFile(v);
            else if (arg == "--monitors") {
                if (!parseMonitors(v, &options.monitors))
                    return usageError("bad --monitors value '" + std::string(v) + "'");
            } else {
                if (!parseNumber(v, &number)) return usageError(arg + " needs a number, not '" + v + "'");
                // The conversions to whole numbers below drop the fraction: "--frames 10.7" runs
                // 10 frames.
                if (arg == "--xp")
                    options.xpMajor = static_cast<int>(number);
                else if (arg == "--xplm")
                    options.xplmVersion = static_cast<int>(number);
                else if (arg == "--frames")
                    frames = static_cast<long>(number);
                else if (arg == "--seconds")
                    seconds = number;
                else if (arg == "--max-speed")
                    options.maxSpeed = number;
                else if (arg == "--network-pace") {
                    // Written as a negated range so that "nan", which parseNumber lets through and
                    // which fails every comparison, is refused too. The check in --ui-scale has
                    // the same form for the same reason.
                    if (!(number >= 0.0 && number <= 1e6))
                        return usageError("--network-pace needs a pace from 0 (no limit) to 1000000, not '" +
                                          std::string(v) + "'");
                    xpsim::setNetworkPace(number);
                } else if (arg == "--slow-callback-ms")
                    options.slowCallbackMs = number;
                else if (arg == "--slow-cpu-ms")
                    options.slowCpuMs = number;
                else if (arg == "--vary-draws") {
                    // The seed must fit 32 bits unsigned, hence the upper limit. The round trip
                    // through long finds fractions: 2.5 becomes 2 and no longer equals the number
                    // given.
                    if (number < 0 || number > 4294967295.0 || number != static_cast<double>(static_cast<long>(number)))
                        return usageError("--vary-draws needs a whole number from 0, not '" + std::string(v) + "'");
                    options.varyDrawCalls = true;
                    options.drawCallSeed = static_cast<unsigned>(number);
                } else if (arg == "--ui-scale") {
                    if (!(number >= 1.0 && number <= 4.0))
                        return usageError("--ui-scale needs a scale from 1 to 4, not '" + std::string(v) + "'");
                    options.uiScale = number;
                } else
                    options.fps = number;
            }
        } else {
            return usageError("unknown argument '" + arg + "'");
        }
    }
    if (frames >= 0 && seconds >= 0) return usageError("give --frames or --seconds, not both");

    // Parse the whole scenario before anything runs, so a bad line costs nothing.
    xpsim::Scenario scenario;
    std::string error;
    // Nothing has been started yet, so a bad scenario can leave without stop().
    if (!scenarioPath.empty() && !xpsim::parseScenario(scenarioPath, &scenario, &error)) {
        std::fprintf(stderr, "xpsim: %s\n", error.c_str());
        return 2;
    }
    // A run that measures the plugin's own CPU compiles Mesa's shaders afresh every time,
    // whatever an earlier run left in the cache (their compiling counts as the host's).
    if (ownCpu) setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // Once this has succeeded, each way out of main has to go through stop().
    if (!xpsim::start(options, &error)) {
        std::fprintf(stderr, "xpsim: %s\n", error.c_str());
        return 2;
    }

    if (ownCpu) xpsim::setHostCallTiming(true);
    // The observer below holds a reference to this object, so it must outlive the observer's use;
    // it is declared at function level and the observer is taken off before the final flush.
    FrameTimes frameTimes;
    if (!frameTimesPath.empty()) {
        if (!frameTimes.open(frameTimesPath)) {
            std::fprintf(stderr, "xpsim: cannot write %s\n", frameTimesPath.c_str());
            xpsim::stop();
            return 2;
        }
        // The host's own time inside the SDK calls the callbacks make is timed too, so that
        // what a callback costs can be told from what the simulated X-Plane costs it.
        xpsim::setHostCallTiming(true);
        xpsim::setPluginCallObserver([&frameTimes](const xpsim::PluginCallTiming& t, void*) { frameTimes.add(t); });
    }

    // Installed before the first plugin is added, so that a crash while one is loading is reported
    // with the rest.
    std::signal(SIGSEGV, onCrash);
    std::signal(SIGBUS, onCrash);
    std::signal(SIGFPE, onCrash);
    std::signal(SIGILL, onCrash);
    std::signal(SIGABRT, onCrash);

    // Scripted plugins are added before those from files, whatever their order on the command
    // line. Each one's signature is passed for both arguments.
    for (const std::string& sig : scripted) xpsim::addScriptedPlugin(sig, sig);
    for (const std::string& path : plugins) {
        if (xpsim::loadPlugin(path, &error) < 0) {
            std::fprintf(stderr, "xpsim: cannot load plugin %s: %s\n", path.c_str(), error.c_str());
            xpsim::stop();
            return 3;
        }
    }

    // The first failure decides the exit status, as later checks set it only while it is still 0:
    // a failed scenario stays 1 even if the screenshot fails after it.
    int status = 0;
    if (!scenario.steps.empty() && !xpsim::runScenario(scenario, &error)) {
        std::fprintf(stderr, "xpsim: scenario failed: %s\n", error.c_str());
        status = 1;
    }
    // After a failed scenario no further frames run, but the datarefs, the screenshot and the
    // reports below still come out, showing the state at the failure.
    if (status == 0) {
        // The 300 frames are only for a run with nothing else to do. A scenario holding nothing
        // but comments has no steps and gets them too.
        if (frames >= 0)
            xpsim::runFrames(frames);
        else if (seconds >= 0)
            xpsim::runSeconds(seconds);
        else if (scenario.steps.empty())
            xpsim::runFrames(300);
    }

    for (const std::string& name : datarefs) {
        std::vector<double> values;
        // A dataref that cannot be read prints its error in place of its values and leaves the
        // exit status alone.
        if (!xpsim::getDatarefValues(name, &values, &error)) {
            std::printf("%s: %s\n", name.c_str(), error.c_str());
            continue;
        }
        std::printf("%s =", name.c_str());
        // A space goes before the first value and commas between the rest: 1.5 and 2 print as
        // "name = 1.5,2".
        for (size_t i = 0; i < values.size(); ++i) std::printf("%s%.10g", i ? "," : " ", values[i]);
        std::printf("\n");
    }
    if (!screenshotPath.empty() && !xpsim::saveScreenshot(screenshotPath, &error)) {
        std::fprintf(stderr, "xpsim: screenshot failed: %s\n", error.c_str());
        if (status == 0) status = 2;
    }
    if (!quiet) {
        const auto& speech = xpsim::speechLines();
        std::printf("--- radio transcript: %zu line%s ---\n", speech.size(), speech.size() == 1 ? "" : "s");
        for (const xpsim::SpeechLine& line : speech) {
            // The fraction of a second is dropped: 3725.9 becomes 3725 and prints as 01:02:05.
            const int t = static_cast<int>(line.time);
            std::printf("[%02d:%02d:%02d] %s\n", t / 3600, t / 60 % 60, t % 60, line.text.c_str());
        }
    }
    if (!frameTimesPath.empty()) {
        // Taken off before stop(), so the callbacks made while plugins unload add no rows. The
        // last frame's row is still open, as no later frame came to close it, and flush() writes
        // it. Host timing stays on if --own-cpu asked for it as well.
        xpsim::setPluginCallObserver(nullptr);
        if (!ownCpu) xpsim::setHostCallTiming(false);
        frameTimes.flush();
    }
    // Read before stop(), while the simulation they describe is still up.
    const long ran = xpsim::frameNumber();
    const double simulated = xpsim::simTime();
    xpsim::stop();
    if (!quiet) {
        std::printf("xpsim: %ld frames, %.1f simulated seconds\n", ran, simulated);
        // How long the simulator waited on a plugin at worst: a frame's callback, then the
        // plugins' start and stop.
        const xpsim::PluginCallTiming longest = xpsim::longestPluginCallback();
        // An empty name means that no such callback was recorded, and the line is left out; the
        // reports below use the same test.
        if (!longest.what.empty())
            std::printf("xpsim: longest plugin callback: %.1f ms (%s, frame %ld at %.1f s)\n", longest.milliseconds,
                        longest.what.c_str(), longest.frame, longest.simTime);
        const xpsim::PluginCallTiming mostCpu = xpsim::longestPluginCallbackByCpu();
        if (!mostCpu.what.empty())
            std::printf("xpsim: most CPU time in one plugin callback: %.1f ms (%s, frame %ld at %.1f s)\n",
                        mostCpu.cpuMilliseconds, mostCpu.what.c_str(), mostCpu.frame, mostCpu.simTime);
        const xpsim::PluginCallTiming lessHost = xpsim::longestPluginCallbackLessHost();
        // The first figure is the difference of the other two: a callback of 12.0 ms with 9.5 ms
        // in the host's calls prints as 2.5 ms. This may be another callback than the longest one
        // above.
        if (ownCpu && !lessHost.what.empty())
            std::printf(
                "xpsim: longest plugin callback, the host's calls left out: %.1f ms (%.1f ms, the host's calls %.1f ms; "
                "%s, frame %ld at %.1f s)\n",
                lessHost.milliseconds - lessHost.hostMilliseconds, lessHost.milliseconds, lessHost.hostMilliseconds,
                lessHost.what.c_str(), lessHost.frame, lessHost.simTime);
        const xpsim::PluginCallTiming mostOwn = xpsim::longestPluginCallbackByOwnCpu();
        if (ownCpu && !mostOwn.what.empty())
            std::printf(
                "xpsim: most of the plugin's own CPU time in one callback: %.1f ms (CPU %.1f ms, the host's calls "
                "%.1f ms; %s%s%s%s, frame %ld at %.1f s)\n",
                mostOwn.ownCpuMilliseconds, mostOwn.cpuMilliseconds, mostOwn.hostMilliseconds, mostOwn.what.c_str(),
                mostOwn.window.empty() ? "" : " of '", mostOwn.window.c_str(), mostOwn.window.empty() ? "" : "'",
                mostOwn.frame, mostOwn.simTime);
        const std::vector<xpsim::PluginCallTiming> slow = xpsim::slowPluginCallbacks();
        if (options.slowCallbackMs > 0) {
            // Tells computing from waiting: with a limit of 20 ms, a callback that took 40 ms but
            // used 3 ms of CPU is in the list yet not in this count.
            const long overInCpu = std::count_if(slow.begin(), slow.end(), [&](const xpsim::PluginCallTiming& t) {
                return t.cpuMilliseconds > options.slowCallbackMs;
            });
            std::printf("xpsim: %zu plugin callback%s took longer than %g ms (%ld of them in CPU time too)\n",
                        slow.size(), slow.size() == 1 ? "" : "s", options.slowCallbackMs, overInCpu);
        }
        for (const xpsim::PluginCallTiming& t : slow)
            std::printf("xpsim:   %.1f ms, CPU %.1f ms (%s, frame %ld at %.1f s)\n", t.milliseconds, t.cpuMilliseconds,
                        t.what.c_str(), t.frame, t.simTime);
        if (options.slowCpuMs > 0) {
            // What the plugin was doing: the kind of callback, its window, and the last line the
            // plugin logged before it and during it (Log.txt's line numbers count from 1).
            const std::vector<xpsim::PluginCallTiming> heavy = xpsim::cpuHeavyPluginCallbacks();
            const std::vector<std::string>& lines = xpsim::logLines();
            // Turns a count of lines into the last of them: 3 gives lines[2]. The count must not
            // exceed the number of lines, which the clamping in the loop below ensures.
            const auto lineAt = [&](size_t count) { return count == 0 ? std::string() : lines[count - 1]; };
            std::printf("xpsim: %zu plugin callback%s used more than %g ms of %s\n", heavy.size(),
                        heavy.size() == 1 ? "" : "s", options.slowCpuMs, ownCpu ? "their own CPU" : "CPU");
            for (const xpsim::PluginCallTiming& t : heavy) {
                // This and the next call build one line of output. With --own-cpu the prefix and
                // the plugin's own time come from here and the next format carries on after "of";
                // otherwise that format supplies the prefix itself.
                if (ownCpu) std::printf("xpsim:   own CPU %.1f ms of", t.ownCpuMilliseconds);
                std::printf("%s CPU %.1f ms, %.1f ms (%s%s%s%s, frame %ld at %.1f s, Log.txt lines %zu-%zu)\n",
                            ownCpu ? "" : "xpsim:  ", t.cpuMilliseconds, t.milliseconds, t.what.c_str(),
                            t.window.empty() ? "" : " of '",
                            t.window.c_str(), t.window.empty() ? "" : "'", t.frame, t.simTime, t.logLinesBefore,
                            t.logLinesAfter);
                const size_t before = std::min(t.logLinesBefore, lines.size());
                const size_t after = std::min(t.logLinesAfter, lines.size());
                if (before > 0) std::printf("xpsim:     last line before: %s\n", lineAt(before).c_str());
                if (after > before) std::printf("xpsim:     last line during: %s\n", lineAt(after).c_str());
            }
        }
        // Asked for after stop(), so that the plugins' stop calls can count as well as their start
        // calls.
        const xpsim::PluginCallTiming lifecycle = xpsim::longestPluginLifecycleCall();
        if (!lifecycle.what.empty())
            std::printf("xpsim: longest plugin start or stop call: %.1f ms (%s)\n", lifecycle.milliseconds,
                        lifecycle.what.c_str());
    }
    // A plugin that called the SDK from a thread of its own fails the run, as it could crash
    // the simulator.
    const std::vector<std::string> offThread = xpsim::offThreadCalls();
    if (!offThread.empty()) {
        std::string names;
        for (const std::string& name : offThread)
            if (names.find(name) == std::string::npos) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr,
                     "xpsim: SDK called from a thread other than the simulator's main thread (%zu call%s): %s\n",
                     offThread.size(), offThread.size() == 1 ? "" : "s", names.c_str());
        if (status == 0) status = 1;
    }
    // So does a call the SDK's documentation forbids: X-Plane may crash on it or ignore it.
    const std::vector<std::string> forbidden = xpsim::forbiddenCalls();
    if (!forbidden.empty()) {
        std::fprintf(stderr, "xpsim: %zu SDK call%s the SDK's documentation forbids:\n", forbidden.size(),
                     forbidden.size() == 1 ? "" : "s");
        for (const std::string& f : forbidden) std::fprintf(stderr, "xpsim:   %s\n", f.c_str());
        if (status == 0) status = 1;
    }
    return status;
}
