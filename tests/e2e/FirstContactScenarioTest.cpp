// The plugin as a new user first meets it, run by the xpsim program with the real plugin on
// the sample scenery at Seattle-Tacoma gate A1, on a 1280 x 720 desktop (a 1920 x 1080
// screen at 150 %): the welcome of the first start outlives the simulator's start-up loads
// and is marked seen only once the user closes it; every window of the plugin fits the
// screen with each of its controls answering a click; a window opened by a click comes to
// the front; a refused Apply stores nothing; the filing form's refusals say what it takes;
// the live-traffic list pages.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace file_FirstContactScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::vector<std::string> kSmallScreen = {"--monitors", "0,720,1280,0", "--ui-scale", "1.5"};

testsupport::ProcessResult runXpsim(const std::string& work, const std::string& simRoot, const char* plugin,
                                    const std::string& scenario, const std::vector<std::string>& extra = {}) {
    const std::string scn = testsupport::writeFile(work, "s.scn", scenario);
    std::vector<std::string> args = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster"};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const std::string& a : std::vector<std::string>{"--sim-root", simRoot, "--plugin", plugin, "--scenario", scn})
        args.push_back(a);
    return testsupport::runProcess(args);
}

}  // namespace

// No settings file: the welcome opens at start and stays through the simulator's start-up
// loads and a later flight load; closed by the end of the run, it is not yet marked seen, so
// the next start shows it again, whole on the small screen once its rows are scrolled to
// "Ready!"; "Ready!" marks it seen and the start after leaves it closed.
TEST(FirstContactScenario, TheFirstStartsWelcomeStaysUntilTheUserClosesIt) {
    const std::string simRoot = testsupport::copySampleSim("firstwelcome");
    const std::string work = testsupport::makeTempDir("firstwelcome-work");
    const std::string settings = simRoot + "/Resources/plugins/Vorlane/settings.ini";
    std::filesystem::remove(settings);
    const testsupport::ProcessResult first = runXpsim(work, simRoot, VORLANE_XPL, R"scn(
expect log "sending XPLM_MSG_SCENERY_LOADED" within 5
seconds 10
expect text "^Welcome to Vorlane 1\.0\.2-alpha - build 1858$"
place 47.44221 -122.30214 45
expect log found 'KSEA' within 5
seconds 10
expect text "^Welcome to Vorlane 1\.0\.2-alpha - build 1858$"
)scn",
                                                      kSmallScreen);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(testsupport::readFile(settings).find("welcomeMessage_v3=true"), std::string::npos)
        << "not seen until closed";

    const testsupport::ProcessResult second = runXpsim(work, simRoot, VORLANE_XPL, R"scn(
seconds 10
expect inside "^Welcome to Vorlane"
screenshot welcome-top.png
wheel 640 300 -40
expect inside "^Ready!$"
expect apart "\S"
screenshot welcome-bottom.png
click-text "^Ready!$"
frames 2
expect no-text "^Welcome to Vorlane" within 1
)scn",
                                                       kSmallScreen);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(testsupport::readFile(settings).find("welcomeMessage_v3=false"), std::string::npos);

    const testsupport::ProcessResult third =
        runXpsim(work, simRoot, VORLANE_XPL, "seconds 12\nexpect no-text \"^Welcome to Vorlane\" within 1\n");
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

// A refused Apply leaves the settings as they were, in memory and in the file, also after
// the warning's "Ok" (whose close writes the settings) and the plugin's stop; Options
// scrolls to its buttons on the small screen.
TEST(FirstContactScenario, ARefusedApplyStoresNothing) {
    const std::string simRoot = testsupport::copySampleSim("firstoptions");
    const std::string work = testsupport::makeTempDir("firstoptions-work");
    const std::string settingsDir = simRoot + "/Resources/plugins/Vorlane";
    testsupport::writeFile(settingsDir, "settings.ini",
                           "[General]\npluginAutostart=true\nexportGeoJSON=false\n[Misc]\nwelcomeMessage_v3=false\n");
    const testsupport::ProcessResult run = runXpsim(work, simRoot, VORLANE_XPL, R"scn(
frames 5
menu Vorlane "Options"
expect text "^Export GeoJSON files$" within 1
expect inside "^(General|Text-to-Speech|SimBrief)$"
screenshot options-top.png
click-text "^Export GeoJSON files$"
click-text "^100$"
key ctrl+a
type "301"
wheel 640 300 -40
expect inside "^(Apply|Save and Close)$"
screenshot options-bottom.png
click-text "^Apply$"
expect text "^OSD text scale must be between 50 and 300 \(got 301\)$" within 1
click-text "^Ok$"
frames 2
expect no-text "^OSD text scale must be" within 1
)scn",
                                                    kSmallScreen);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string settings = testsupport::readFile(settingsDir + "/settings.ini");
    EXPECT_NE(settings.find("exportGeoJSON=false"), std::string::npos) << settings;
}

// The Azure key dialog that Apply opens, and the region warning that its "Save" opens, each
// come to the front although the click that opened them raised their opener: one click on
// "Ok" closes the warning. The dialog's text stays inside it.
TEST(FirstContactScenario, WindowsOpenedByAClickComeToTheFront) {
    const std::string simRoot = testsupport::copySampleSim("firstfront");
    const std::string work = testsupport::makeTempDir("firstfront-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n"
                           "[Radio]\nazureTtsOn=false\nazureKey=\n");
    const testsupport::ProcessResult run = runXpsim(work, simRoot, VORLANE_XPL, R"scn(
frames 5
menu Vorlane "Options"
click-text "^Enable Azure TTS$" within 1
wheel 640 300 -40
click-text "^Apply$"
expect text "^Subscription Key \(alphanumeric\):$" within 1
expect inside "^(Enter your Azure|Both are on|the Azure portal)"
expect apart "\S"
screenshot azure-key.png
click-beside-text 40 -25 "^Subscription Key \(alphanumeric\):$"
type "abc123"
click-beside-text 40 -25 "^Region \(e\.g\. westeurope, eastus\):$"
type "WestEurope"
click-text "^Save$"
expect text "^The region you entered is not a valid Azure Speech region\.$" within 1
expect inside "regions"
screenshot region-warning.png
click-text "^Ok$"
frames 2
expect no-text "^The region you entered" within 1
)scn",
                                                    kSmallScreen);
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

namespace {

// One window of the plugin: the scenario lines that open it from where the user finds it
// (none: the window before opened it), a regular expression its text matches, the
// controls clicked in it (each must reach one of its elements: the toolkit's developer log
// line names the window; "!" starts a scenario line, such as the wheel that scrolls to the
// next ones or the typing into a field), and the lines that close it.
struct Opened {
    const char* screenshot;
    const char* open;
    const char* shows;
    const char* title;   // a toolkit window's title; null for the plugin's other windows
    const char* inside;  // what must show whole ("" for every text on the screen)
    const char* apart;   // what must not lie over other text ("" for every text)
    std::vector<const char*> controls;
    const char* close;
};

// A scenario word in double quotes (which end it: the patterns hold none).
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The windows opened in turn after the scenario's first lines, on the desktop given, with
// the developer switch of the test build: each one's text shows whole on the screen with
// nothing drawn over other text, each control named answers a click; the screenshots,
// kept for review, are of the desktop in pixels.
void openEachWindow(const std::string& name, const std::string& settings, const std::string& first,
                    const std::vector<Opened>& windows, const std::vector<std::string>& desktop, int pixelsWide) {
    const std::string simRoot = testsupport::copySampleSim(name);
    const std::string work = testsupport::makeTempDir(name + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini", settings);
    std::string scenario = first;
    for (const Opened& w : windows) {
        if (w.open[0]) scenario += w.open + std::string("\n");
        scenario += "expect text " + quoted(w.shows) + " within 5\n";
        scenario += "frames 2\n";
        scenario += "expect inside " + quoted(w.inside[0] ? w.inside : ".+") + "\n";
        scenario += "expect apart " + quoted(w.apart[0] ? w.apart : "\\S") + "\n";
        scenario += "screenshot " + std::string(w.screenshot) + ".png\n";
        for (const char* control : w.controls) {
            if (control[0] == '!') {  // a scenario line of its own
                scenario += std::string(control + 1) + "\n";
                continue;
            }
            scenario += "click-text " + quoted(control) + "\n";
            if (w.title) scenario += "expect log " + quoted(std::string("click in '") + w.title + "' takes") + "\n";
            scenario += "frames 1\n";
        }
        if (w.close[0]) scenario += w.close + std::string("\n");
        scenario += "frames 2\n";
    }
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run = runXpsim(work, simRoot, VORLANE_TEST_XPL, scenario, desktop);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const Opened& w : windows) {
        testsupport::RgbImage screen;
        ASSERT_TRUE(testsupport::readPng(work + "/" + w.screenshot + ".png", &screen)) << w.screenshot;
        EXPECT_EQ(screen.width, pixelsWide);
        EXPECT_EQ(screen.height, 1080);
    }
}

const char* const kAtGate =
    "place 47.44221033 -122.30213657 45.4\n"
    "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000\n"
    "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
    "expect log found 'KSEA' within 1\n"
    "seconds 3\n";

// The open filing form filled for Portland at 120 by the route SUMMA HELNS BTG.
const char* const kFormFilled =
    "click-text \"^KSEA$\"\nkey TAB\nkey ctrl+a\ntype KPDX\nkey TAB\nkey TAB\nkey TAB\nkey ctrl+a\ntype 120\n"
    "click-beside-text 50 -25 \"^Flight Plan Waypoints$\"\nkey ctrl+a\ntype \"SUMMA HELNS BTG\"\nframes 1\n";

const char* const kSettings150 =
    "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n"
    "[On-screen Display]\nosdTextScalePercent=150\n[Radio]\nazureTtsOn=false\nazureKey=\n";

// The Options window's "Enable Azure TTS" and "Apply", from the top of its rows and to
// their foot.
const char* const kAzureApply =
    "wheel 640 300 40\nclick-text \"^Enable Azure TTS$\"\nwheel 640 300 -40\nclick-text \"^Apply$\"";

}  // namespace

// Every window of the plugin (the developer ones through the test build's developer
// switch), opened in turn on the 1280 x 720 desktop with the OSD text at 150 %: the ones
// at the gate with no flight plan, then those of a flight being filed, then those met in
// flight, then the monitor confirmation on a desktop of two such screens.
TEST(FirstContactScenario, EveryWindowFitsASmallScreenAndEachControlAnswers) {
    const std::string azureOffAndOn = std::string(kAzureApply) + "\nframes 2\n" + kAzureApply;
    // The developer maps' own texts, kept apart; the labels on a map follow its features.
    const char* const kTaxiMapPanel =
        "^(currentCrossingIndex|effectiveIdx|dialogIsOpen|readbackWinIsOpen|isRadioBusy|No pending|Traffic Taxi "
        "Map|zoom|shown traffic|yellow runway|red taxi|guide distance|VAC CL|NEXT$|TCAS/virtual)";
    const char* const kVisualizerPanel =
        "^(Taxi Network Visualizer|Zoom|Departure|Arrival|Nodes|Dep:|File a flight plan|Cross penalty|RWY edge "
        "cost|Detour|Reset|click|lower|2-pass|2-way|1-way|node$|rwy node|parking$|Dijkstra|aircraft$|Scroll)";
    const std::vector<Opened> atTheGate = {
        {"welcome",
         "menu Vorlane \"?\"",
         "^Welcome to Vorlane",
         "Vorlane Welcome",
         "",
         "",
         {"!wheel 640 300 -40", "^Ready!$"},
         ""},
        {"options",
         "menu Vorlane \"Options\"",
         "^Dialog Generation and A\\.I\\.$",
         "Options",
         "",
         "",
         {"^Autostart on X-Plane startup$", "^Europe$", "^Export GeoJSON files$", "^Read ATC messages \\(TTS\\)$",
          "^Vorlane$", "^Allow non-standard phraseology$", "^Enabled$", "^Enabled$", "^Precise heading$",
          "^Altimeter in QNH$", "^Draw taxi guide on ground$", "^AutoFly enroute automatic skips$", "^Auto / Primary$",
          "^OSD flash messages$", "^Drop Shadow$", "!wheel 640 300 -40", "^Theme: Yellow$",
          "^Use sim time for timestamps$"},
         ""},
        // Options stays open for the windows its Apply opens.
        {"azure-key",
         kAzureApply,
         "^Subscription Key \\(alphanumeric\\):$",
         "Vorlane - Azure TTS Setup",
         "",
         "",
         {"!click-beside-text 40 -25 \"^Subscription Key \\(alphanumeric\\):$\"", "!type \"abc123\"",
          "!click-beside-text 40 -25 \"^Region \\(e\\.g\\. westeurope, eastus\\):$\"", "!type \"WestEurope\"",
          "^Save$"},
         ""},
        {"region-warning",
         "",
         "^The region you entered is not a valid Azure Speech region\\.$",
         "Vorlane - Invalid Azure Region",
         "",
         "",
         {"^Ok$"},
         "click-beside-text 40 -25 \"^Region \\(e\\.g\\. westeurope, eastus\\):$\"\nkey ctrl+a\ntype \"westeurope\"\n"
         "click-text \"^Save$\""},
        // Azure off, then on again with its key stored: the disclaimer.
        {"azure-disclaimer",
         azureOffAndOn.c_str(),
         "^Azure TTS is not a freeware service",
         "DISCLAIMER Azure integration !!!",
         "",
         "",
         {"^Understood$"},
         ""},
        {"warning",
         "click-text \"^150$\"\nkey ctrl+a\ntype \"301\"\nclick-text \"^Apply$\"",
         "^OSD text scale must be between 50 and 300 \\(got 301\\)$",
         "Vorlane - Warning",
         "",
         "",
         {"^Ok$"},
         "click-text \"^301$\"\nkey ctrl+a\ntype \"150\"\nclick-text \"^Save and Close$\""},
        {"snapshots",
         "menu Vorlane \"Flight Snapshots\"",
         "^1: <empty>$",
         "Flight Snapshots",
         "",
         "",
         {"!click-beside-text 250 5 \"^Name \\(optional\\):$\"", "!expect log \"click in 'Flight Snapshots' takes\"",
          "^Load$"},
         "wheel 640 300 -40\nexpect inside \"^10: <empty>$\"\nexpect inside \"^Close$\"\nclick-text \"^Close$\""},
        {"debug-information",
         "command Vorlane/debug_informations_toggle",
         "Show flight details$",
         nullptr,
         "",
         "",
         {},
         ""},
        {"live-traffic",
         "click-text \"Show flight details$\"",
         "^2 flights tracked$",
         "Live Traffic \xE2\x80\x94 All Flights",
         "",
         "",
         {"^Refresh$", "!expect text \"^2 flights tracked$\" within 2"},
         "click-text \"^Close$\"\ncommand Vorlane/debug_informations_toggle"},
        {"flight-information",
         "command Vorlane/flight_informations_toggle",
         ".",
         nullptr,
         "",
         "",
         {},
         "command Vorlane/flight_informations_toggle"},
        // The frequency selector's band above the radio box: a frequency tunes COM1, "X"
        // closes it.
        {"frequency-selector",
         "menu Vorlane \"Frequencies selector\"",
         "^Frequencies Seattle Tacoma Intl:$",
         nullptr,
         "",
         "",
         {"^Ground 121\\.700$", "!expect log \"OnFreqChanged: [0-9.]+ -> 121\\.700\" within 2", "^X$",
          "!expect no-text \"^Frequencies \" within 2"},
         ""},
        {"devtools",
         "menu Vorlane \"Developer Tools\"",
         "^Change Departure Runway$",
         "Developer Tools",
         "",
         "",
         {"^Reset Flight Plan Index$", "^Replay Radio Log Tip$", "!wheel 640 300 -40", "^Drop Shadow$",
          "!wheel 640 300 40"},
         ""},
        {"fms-waypoints",
         "click-text \"^Print FMS Waypoints$\"",
         "^\\(FMS is empty\\)$",
         "FMS Waypoints",
         "",
         "",
         {"^Close$"},
         ""},
        {"traffic-taxi-map",
         "click-text \"^Traffic Taxi Map$\"",
         "^currentCrossingIndex: -1$",
         nullptr,
         "",
         kTaxiMapPanel,
         {},
         "command Vorlane/test/traffic_taxi_map"},
        {"taxi-visualizer",
         "click-text \"^Taxi Visualizer$\"",
         "^Taxi Network Visualizer$",
         nullptr,
         "",
         kVisualizerPanel,
         {"^Reset$"},
         "command Vorlane/test/taxi_visualizer"},
        {"nav-display",
         "click-text \"^Open Nav Display$\"",
         "^No flight plan filed$",
         nullptr,
         "",
         "^(Departure|Route|Arrival|Route debug|No flight plan filed)$",
         {"^Route$", "^Arrival$", "^Departure$"},
         "command Vorlane/nav_display"},
        {"atc-dialog", "menu Vorlane \"ATC dialog\"", "ATC", "ATC Dialog", "", "", {}, "menu Vorlane \"ATC dialog\""},
        // The automated flight without a plan opens the filing form beside its checklist
        // (its notice slides in from beyond the screen's edge); the wheel scrolls the
        // checklist to its last rows.
        {"pilot-checklist",
         "command Vorlane/autofly_toggle",
         "PILOT CHECKLIST",
         nullptr,
         "^(?!AUTOFLY ON)",
         "",
         {},
         "wheel 1200 300 -30\nexpect inside \"^Flight complete \"\nexpect inside \"\\[(AP|REAL)\\]\""},
    };
    openEachWindow("windows-gate", kSettings150,
                   std::string(kAtGate) +
                       "traffic 1 TST01 47.5 -122.3 10000 90 250\n"
                       "traffic 2 TST02 47.6 -122.3 11000 90 250\n",
                   atTheGate, kSmallScreen, 1920);

    // Seattle-Tacoma to Portland filed through the form (its SimBrief prompt first), the
    // runway chosen, the clearance read back; then the developer's runway and parking
    // choices. The departure runway dialog draws its preview beside it, the parking map its
    // labels on the map.
    // The filing reads the navigation data's fixes on a worker: waited for at the simulator's
    // own pace before the runway dialog it opens is looked for.
    const std::string fileIt = std::string(kFormFilled) +
                               "click-text \"^Insert Flightplan$\"\n"
                               "pace 1\nexpect log \"Flight Plan filed: \\(KSEA\\)\" within 60\npace 0";
    const std::vector<Opened> filing = {
        {"file-flight-plan",
         "click-text \"^File flight plan$\" within 10",
         "^Insert Flightplan$",
         "File Flight Plan",
         "",
         "",
         {"^VFR$", "^IFR$", "^Manual runway selection$", "^Manual runway selection$"},
         ""},
        {"simbrief-prompt",
         "click-text \"^Fetch Flight plan from SimBrief$\"",
         "^SimBrief Pilot ID not configured\\.$",
         "Vorlane - SimBrief",
         "",
         "",
         {"^Cancel$"},
         ""},
        {"departure-runway",
         fileIt.c_str(),
         "^Runway 16L$",
         "Departure Runway",
         "^(Runway|Automatic|Don't use SID|Choose SID|On Screen Preview|SID$|Searching|Confirm|Cancel)",
         "",
         {"^Runway 16L$", "!frames 3", "!expect inside \"^(Runway|Confirm|Cancel)\"", "^Confirm$"},
         ""},
        {"readback", "expect text \"^Readback$\" within 60", "^Readback$", nullptr, "", "", {"^Readback$"}, ""},
        {"choose-runway",
         "menu Vorlane \"Developer Tools\"\nclick-text \"^Change Departure Runway$\" within 2",
         "^Available Runways$",
         "Choose runway",
         "",
         "",
         {"^Runway 16L$"},
         ""},
        {"parking-map",
         "click-text \"^Show Parking Map$\"",
         "^Click a parking spot to select$",
         nullptr,
         "^(?!Vorlane:)",
         "^(Select Parking|Confirm|Cancel|gate|ramp/other|Click a parking|Scroll=zoom)",
         {"^Cancel$"},
         ""},
    };
    openEachWindow("windows-filing", kSettings150, kAtGate, filing, kSmallScreen, 1920);

    // In flight, where a user first meets them: the plan to Portland, filled in at the gate,
    // filed once in the air (direct, no route); on the Center's frequency the first call
    // brings the Arrival Runway dialog (its preview beside it), whose Confirm gives the
    // landing information; with that read back (and the Center's climb), the ATC dialog's
    // "Jump to waypoint".
    const std::string inTheAir =
        "place 47.44221033 -122.30213657 45.4\n"
        "set sim/flightmodel/engine/ENGN_running 1,1\n"
        "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000\n"
        "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
        "expect log found 'KSEA' within 1\n"
        "seconds 3\n"
        "click-text \"^File flight plan$\" within 10\nframes 2\n"
        "click-text \"^KSEA$\"\nkey TAB\nkey ctrl+a\ntype KPDX\nkey TAB\nkey TAB\nkey TAB\nkey ctrl+a\ntype 120\n"
        "fly-to 47.40 -122.31 3000 200 within 120\n"
        "click-text \"^Insert Flightplan$\"\n"
        "expect text \"Seattle Center on 125\\.100\" within 120\n"
        "click-text \"^Readback$\" within 30\n"
        "seconds 5\n"
        "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100\n";
    const char* const kArrivalRunway28L = "^Runway 28L  \\(ILS 110\\.50 / 299°\\)$";
    // The dialog's own rows; the preview's labels are drawn beside it.
    const char* const kArrivalRows =
        "^(Runway|Automatic|Don't use STAR|Choose STAR|On Screen Preview|Place approximation|STARs for|HHOOD5|KRATR3|"
        "Searching|Select parking|Confirm)";
    const std::string arrivalRowsInside = std::string("!expect inside ") + quoted(kArrivalRows);
    const std::vector<Opened> inFlight = {
        {"arrival-runway",
         "click-text \"^Seattle Center initial call$\" within 30\nexpect text \"^Runway 28L  \" within 60",
         kArrivalRunway28L,
         "Arrival Runway",
         kArrivalRows,
         "",
         // With a runway picked, its STARs listed and the preview drawn beside the dialog,
         // the rows still show whole and no text lies over another.
         {kArrivalRunway28L, "!expect text \"^KRATR3$\" within 5", "!frames 3", arrivalRowsInside.c_str(),
          "!expect apart \"\\S\"", "!screenshot arrival-runway-stars.png", "^KRATR3$",
          "^Select parking at destination$", "^Select parking at destination$", "^Confirm$"},
         ""},
        {"jump-to-waypoint",
         "answer-readbacks on\nexpect text \"KRATR3\" within 60\nseconds 10\nanswer-readbacks off\n"
         "menu Vorlane \"ATC dialog\"\nclick-text \"^Jump to waypoint$\" within 5",
         "^Next waypoint:$",
         "Jump to Waypoint",
         "",
         "",
         {"^THEID$"},
         "expect no-text \"^Next waypoint:$\" within 2"},
    };
    openEachWindow("windows-flight", kSettings150, inTheAir, inFlight, kSmallScreen, 1920);

    // Two such screens: a window monitor chosen in Options asks "Confirm UI Monitor".
    const std::vector<Opened> twoScreens = {
        {"confirm-ui-monitor",
         "menu Vorlane \"Options\"\nclick-text \"^Monitor 1  \\[xplmIdx=1\\]  1280x720$\" within 1",
         "^Keep this UI monitor selection\\?$",
         "Confirm UI Monitor",
         "",
         "",
         {"^Revert$"},
         "wheel 640 300 -40\nclick-text \"^Save and Close$\""},
    };
    openEachWindow("windows-monitors", kSettings150, kAtGate, twoScreens,
                   {"--monitors", "0,720,1280,0;1280,720,2560,0", "--ui-scale", "1.5"}, 3840);
}

// Each refusal of the File Flight Plan form, met one after the other in the same filled
// form (Seattle-Tacoma to Portland at 120), names what the field accepts; after each "Ok"
// the field is put right again and the next one is spoiled.
TEST(FirstContactScenario, EachRefusalOfTheFilingFormNamesWhatItAccepts) {
    const std::string simRoot = testsupport::copySampleSim("firstrefusals");
    const std::string work = testsupport::makeTempDir("firstrefusals-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    struct Refusal {
        const char* field;  // the field's value as it stands, which the click finds
        const char* typed;  // the spoiled value
        const char* says;   // the warning
    };
    const Refusal refusals[] = {
        {"^120$", "700", "^Flight level must be 1 to 610 \\(e\\.g\\. 350 for FL350\\)$"},
        {"^120$", "0", "^Flight level must be 1 to 610"},
        {"^KPDX$", "KP", "^Invalid arrival airport: an ICAO code of 3 to 7 letters or digits \\(e\\.g\\. KPDX\\)$"},
        {"^KSEA$", "SEATTLE1", "^Invalid departure airport: an ICAO code of 3 to 7 letters or digits"},
        {"^KPDX$", "ZZZZ",
         "^Arrival airport ZZZZ not found: the arrival must be an airport of the simulator's scenery$"},
        {"^SUMMA HELNS BTG$", "KSEA SUMMA HELNS",
         "^The route must not name the departure or arrival airport: only the fixes and airways between$"},
    };
    std::string scenario =
        std::string(kAtGate) + "click-text \"^File flight plan$\" within 10\nframes 2\n" + kFormFilled;
    for (const Refusal& r : refusals) {
        const std::string was = std::string(r.field).substr(1, std::strlen(r.field) - 2);
        scenario += "click-text " + quoted(r.field) + "\nkey ctrl+a\ntype " + quoted(r.typed) + "\nframes 1\n";
        scenario += "click-text \"^Insert Flightplan$\"\n";
        scenario += "expect text " + quoted(r.says) + " within 5\n";
        scenario += "click-text \"^Ok$\"\nframes 2\n";
        scenario += "click-text " + quoted("^" + std::string(r.typed) + "$") + "\nkey ctrl+a\ntype " + quoted(was) +
                    "\nframes 1\n";
    }
    const testsupport::ProcessResult run = runXpsim(work, simRoot, VORLANE_XPL, scenario);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testsupport::readFile(simRoot + "/Log.txt").find("Flight Plan filed"), std::string::npos);
}

// Forty-five flights of the traffic provider (the developer build reads them): the live-
// traffic list shows them twenty a page on the small screen, whose rows scroll to its page,
// Refresh and Close buttons; "Next page" walks to the last five and "Close" closes it.
TEST(FirstContactScenario, TheLiveTrafficListPagesInsideTheScreen) {
    const std::string simRoot = testsupport::copySampleSim("firsttraffic");
    const std::string work = testsupport::makeTempDir("firsttraffic-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    std::string scenario =
        "place 47.44221033 -122.30213657 45.4\n"
        "expect log found 'KSEA' within 1\n";
    for (int slot = 1; slot <= 45; ++slot) {
        char line[128];
        std::snprintf(line, sizeof line, "traffic %d TST%02d %.4f -122.3 %d 90 250\n", slot, slot, 47.0 + slot * 0.02,
                      10000 + slot * 100);
        scenario += line;
    }
    scenario += R"scn(seconds 2
command Vorlane/debug_informations_toggle
click-text "Show all 45 flights$" within 2
expect text "^45 flights tracked$" within 1
expect text "^Flights 1-20 of 45 \(page 1 of 3\)$"
expect no-text "^TST21  "
expect apart "\S"
screenshot traffic-page1.png
wheel 640 300 -100
expect text "^TST20  "
expect inside "^(Previous page|Next page|Refresh|Close)$"
screenshot traffic-page1-end.png
click-text "^Next page$"
expect text "^Flights 21-40 of 45 \(page 2 of 3\)$" within 2
wheel 640 300 -100
click-text "^Next page$"
expect text "^Flights 41-45 of 45 \(page 3 of 3\)$" within 2
expect text "^TST45  "
wheel 640 300 -100
expect inside "^(Previous page|Next page|Refresh|Close)$"
expect apart "\S"
screenshot traffic-page3.png
click-text "^Close$"
frames 2
expect no-text "^Flights .* of 45" within 1
)scn";
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run = runXpsim(work, simRoot, VORLANE_TEST_XPL, scenario, kSmallScreen);
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace file_FirstContactScenarioTest
