// The File Flight Plan form's generators and the filing without the user, with the plugin
// started under the simulated host at a Seattle-Tacoma gate: "Generate Random Flight Plan"
// fills an airway route of the sample's real fixes that files, its warnings and the
// apt.dat fallback; "Generate Random Flight" and the destination search (bands, levels,
// idents never proposed); the saved and random plans filed headless with the retries of a
// random plan that keeps failing.
#include "FormInput.h"
#include "HeldAirportReads.h"
#include "RealNavData.h"
#include "StartedPlugin.h"

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/IlsTable.h"
#include "airport/NavDataFixCache.h"
#include "base/AirportModel.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/HostVersions.h"
#include "base/Log.h"
#include "base/Random.h"
#include "flightplan/AirwayGraph.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/HeadlessFiling.h"
#include "windows/RouteGenerator.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace file_RouteGeneratorTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr double kSeaLat = 47.449, kSeaLon = -122.309;

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Both orders of every segment of an earth_awy.dat.
std::set<std::pair<std::string, std::string>> segmentsOf(const std::string& path) {
    std::set<std::pair<std::string, std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        if (w.size() < 11) continue;
        out.insert({w[0], w[3]});
        out.insert({w[3], w[0]});
    }
    return out;
}

// The flash messages shown, the last one kept.
std::string lastFlash;
void captureFlash(const char* message, float) { lastFlash = message; }

class RouteGeneratorTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=false\n", true);
        atGate();
    }
    void TearDown() override {
        testsupport::resetFilingGlobals();
        StartedPluginTest::TearDown();
    }
    // At the gate, with the log lines of developer mode and the flash messages caught.
    static void atGate() {
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        // The aircraft's tail number stands for a flight number the form leaves empty.
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error))
            << error;
        xpsim::runFrames(3);
        developerDEBUG = true;
        ScreenTextTargets targets;
        targets.flash = captureFlash;
        Log_SetScreenTextTargets(targets);
    }
    // The plugin started on another sim root.
    void startPluginAt(const std::string& root) {
        stopPlugin();
        root_ = root;
        testsupport::writeFile(root_ + kSettingsDir, "settings.ini", "[General]\npluginAutostart=false\n");
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = root_;
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        testsupport::resetGlobalState();
        testsupport::resetRadioAndWindows();
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
        atGate();
    }

    // The sample with a pack's field whose code the navigation database knows only as XKS43.
    void startWithAliasField() {
        const std::string root = testsupport::copySampleSim("fallback");
        testsupport::writeFile(root + "/Custom Scenery/Alias/Earth nav data", "apt.dat",
                               "I\n1000 Version - test airport\n\n"
                               "1 100 0 0 XKS43 Alias Field\n"
                               "1302 icao_code KS43\n"
                               "100 30.00 1 0 0.00 0 2 1 09 47.00000000 -121.00000000 0.00 0.00 2 0 0 1 "
                               "27 47.00000000 -120.98000000 0.00 0.00 2 0 0 1\n"
                               "100 30.00 1 0 0.00 0 2 1 18 47.01000000 -120.99000000 0.00 0.00 2 0 0 1 "
                               "36 46.99000000 -120.99000000 0.00 0.00 2 0 0 1\n\n99\n");
        startPluginAt(root);
    }

    static MUI_Window* form() { return &muiFileFlightPlanWin; }
    static std::string field(int index) { return MUI_GetTextFieldValue(form(), index); }
    static void setField(int index, const char* text) { MUI_SetTextFieldValue(form(), index, text); }
    // The form open with Delta 1234 from Seattle to the arrival, no route.
    static void openForm(const char* arrival) {
        CreateFileFlightPlanModern();
        // The form has the airway graph read on its worker; it lands at the next frame.
        EXPECT_TRUE(AirwayGraph_WaitLoad(60000));
        xpsim::runFrame();
        const FileFlightPlanFields& f = fileFlightPlanFields;
        setField(f.airline, "DAL");
        setField(f.flightNumber, "1234");
        setField(f.departure, "KSEA");
        setField(f.arrival, arrival);
        setField(f.flightLevel, "240");
        setField(f.route, "");
        manualRunwaySelection = false;
    }
    static std::string warningShown() {
        if (!warningIsOpen) return "";
        for (int i = 0; i < muiWarningWin.elementCount; ++i)
            if (muiWarningWin.elements[i].kind == MUI_LABEL) return muiWarningWin.elements[i].caption;
        return "";
    }
    static void closeWarning() {
        MUI_DestroyWindow(&muiWarningWin);
        warningIsOpen = 0;
    }
    static std::string flashShown() { return lastFlash; }
    static void clearFlash() { lastFlash.clear(); }
    std::string sampleAirways() const { return root_ + "/Resources/plugins/Vorlane/navdata/earth_awy.dat"; }
};

}  // namespace

// The button fills a KSEA to KPDX route along the sample's airways, and the plan files.
TEST_F(RouteGeneratorTest, GenerateRandomFlightPlanFillsAnAirwayRouteThatFiles) {
    openForm("KPDX");
    clearFlash();
    ASSERT_TRUE(click("Generate Random Flight Plan"));
    xpsim::runFrame();
    const std::string route = field(fileFlightPlanFields.route);
    const std::vector<std::string> fixes = words(route);
    ASSERT_GE(fixes.size(), 2u) << flashShown();
    const auto segments = segmentsOf(sampleAirways());
    for (std::size_t i = 1; i < fixes.size(); ++i)
        EXPECT_TRUE(segments.count({fixes[i - 1], fixes[i]})) << fixes[i - 1] << " " << fixes[i];
    EXPECT_GT(form()->elements[fileFlightPlanFields.route].highlightUntil, 0.0f) << "the route is highlighted";
    const std::string summary = "Generated " + std::to_string(fixes.size()) + " fix(es) via airways: KSEA -> KPDX";
    EXPECT_NE(flashShown().find(summary), std::string::npos) << flashShown();
    EXPECT_TRUE(logHas(summary));
    EXPECT_TRUE(logHas("Airway graph loaded: "));

    ASSERT_TRUE(click("Insert Flightplan"));
    // The first frame hands the reading of the navigation fixes to their worker; once they
    // have landed, the filing's own frames.
    xpsim::runFrame();
    ASSERT_TRUE(NavDataFixCache_WaitLoad(60000));
    xpsim::runFrames(4);
    EXPECT_EQ(isFPFiled, 1) << warningShown();
    EXPECT_EQ(pilotObj.pianoDiVolo, route);
    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
}

// A click that comes before the worker has read the airway graph is kept: the user is told
// the route follows, and it fills the route field on the first frame after the graph has
// landed. A form closed meanwhile drops the kept click; a random flight's destination
// notice comes back with its route.
TEST_F(RouteGeneratorTest, AClickBeforeTheAirwaysAreReadIsKeptUntilTheyAre) {
    for (bool closeMeanwhile : {false, true}) {
        SCOPED_TRACE(closeMeanwhile ? "form closed meanwhile" : "form open");
        openForm("KPDX");
        AirwayGraph_Forget();  // as before the worker is done
        clearFlash();
        ASSERT_TRUE(click("Generate Random Flight Plan"));
        EXPECT_FALSE(airwayGraph.loaded) << "the click does not read the graph itself";
        EXPECT_TRUE(RouteGen_GenerationPending());
        EXPECT_EQ(flashShown(), "Vorlane:Loading airway data — the route follows in a moment");
        EXPECT_EQ(field(fileFlightPlanFields.route), "");
        if (closeMeanwhile) XPLMSetWindowIsVisible(form()->windowId, 0);  // the close box
        ASSERT_TRUE(AirwayGraph_WaitLoad(60000));
        xpsim::runFrames(2);
        EXPECT_TRUE(airwayGraph.loaded);
        EXPECT_FALSE(RouteGen_GenerationPending());
        if (closeMeanwhile) {
            EXPECT_EQ(flashShown(), "Vorlane:Loading airway data — the route follows in a moment");
            continue;
        }
        EXPECT_GE(words(field(fileFlightPlanFields.route)).size(), 2u);
        EXPECT_NE(flashShown().find("via airways: KSEA -> KPDX"), std::string::npos) << flashShown();
    }

    // A random flight clicked before: its destination is named at once, and again with the
    // route when it follows.
    openForm("");
    AirwayGraph_Forget();
    clearFlash();
    Random_Seed(3);
    ASSERT_TRUE(click("Generate Random Flight"));
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
    EXPECT_EQ(flashShown().rfind("Vorlane:Destination: KPDX (", 0), 0u) << flashShown();
    EXPECT_NE(flashShown().find("Loading airway data"), std::string::npos) << flashShown();
    ASSERT_TRUE(AirwayGraph_WaitLoad(60000));
    xpsim::runFrames(2);
    EXPECT_GE(words(field(fileFlightPlanFields.route)).size(), 2u);
    EXPECT_EQ(flashShown().rfind("Vorlane:Destination: KPDX (", 0), 0u) << flashShown();
    EXPECT_NE(flashShown().find("Generated "), std::string::npos) << flashShown();
}

// A search that needs more than one frame's share of its work goes on over the frames
// after the click: the click's frame ends with the route field still empty and the user
// told that the route follows; the route that lands is the one a whole search gives. A
// later click drops the search still running, and so does a form closed meanwhile.
TEST_F(RouteGeneratorTest, ALongAirwaySearchGoesOnOverTheFramesAfterTheClick) {
    openForm("KPDX");
    const int routeField = fileFlightPlanFields.route;
    ASSERT_TRUE(click("Generate Random Flight Plan"));
    xpsim::runFrame();
    const std::string whole = field(routeField);
    ASSERT_GE(words(whole).size(), 2u) << flashShown();

    routeGenSearchSliceWork = 1;
    auto startSpreadSearch = [&] {
        setField(routeField, "");
        clearFlash();
        ASSERT_TRUE(click("Generate Random Flight Plan"));
        xpsim::runFrame();
        EXPECT_EQ(field(routeField), "") << "the click's frame ends before the search does";
        EXPECT_TRUE(RouteGen_GenerationPending());
        EXPECT_EQ(flashShown(), "Vorlane:Searching the airways — the route follows in a moment");
    };
    startSpreadSearch();
    int frames = 0;
    while (RouteGen_GenerationPending() && frames < 100000) {
        xpsim::runFrame();
        ++frames;
    }
    EXPECT_GT(frames, 3) << "the search ends over several frames";
    EXPECT_FALSE(RouteGen_GenerationPending());
    EXPECT_EQ(field(routeField), whole);
    EXPECT_NE(flashShown().find("via airways: KSEA -> KPDX"), std::string::npos) << flashShown();

    // A later click, for an arrival that is no airport: the search before it fills nothing.
    startSpreadSearch();
    setField(fileFlightPlanFields.arrival, "ZZZZ");
    ASSERT_TRUE(click("Generate Random Flight Plan"));
    xpsim::runFrame();
    EXPECT_EQ(warningShown(), "Arrival airport not found");
    closeWarning();
    xpsim::runFrames(frames + 5);
    EXPECT_FALSE(RouteGen_GenerationPending());
    EXPECT_EQ(field(routeField), "");

    // The form closed by its close box while the search runs.
    setField(fileFlightPlanFields.arrival, "KPDX");
    startSpreadSearch();
    XPLMSetWindowIsVisible(form()->windowId, 0);
    xpsim::runFrame();
    EXPECT_FALSE(RouteGen_GenerationPending());
    EXPECT_TRUE(logHas("GenFP: the form was closed; its airway search is dropped"));
}

// Every stop of the generator: its warning (none while quiet), the route left as it was.
TEST_F(RouteGeneratorTest, GeneratorWarningsLeaveTheRouteAlone) {
    struct Case {
        const char* departure;
        const char* arrival;
        const char* warning;
    };
    const Case cases[] = {
        {"", "KPDX", "Set departure airport before generating"},
        {"K-", "KPDX", "Set departure airport before generating"},
        {"KSEA", "KP", "Set arrival airport before generating"},
        {"KSE", "KPDX", "Departure ICAO mismatch (partial nav-aid match)"},
        {"ZZZZ", "KPDX", "Departure airport not found"},
        {"KSEA", "KPD", "Arrival ICAO mismatch (partial nav-aid match)"},
        {"ksea", "ZZZZ", "Arrival airport not found"},
    };
    for (bool quiet : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.departure) + " -> " + c.arrival + (quiet ? " quiet" : ""));
            openForm(c.arrival);
            setField(fileFlightPlanFields.departure, c.departure);
            setField(fileFlightPlanFields.route, "KEEP ME");
            generateFlightPlanQuiet = quiet;
            GenerateFlightPlan_Execute();
            generateFlightPlanQuiet = false;
            EXPECT_EQ(warningShown(), quiet ? "" : c.warning);
            EXPECT_EQ(field(fileFlightPlanFields.route), "KEEP ME");
            closeWarning();
        }
    }
}

// Without airway files the generator says so and leaves the route.
TEST_F(RouteGeneratorTest, NoAirwayDataIsReported) {
    std::filesystem::remove(sampleAirways());
    openForm("KPDX");
    setField(fileFlightPlanFields.route, "KEEP ME");
    clearFlash();
    GenerateFlightPlan_Execute();
    EXPECT_EQ(flashShown(), "Vorlane:Airway data not available — check navdata folder");
    EXPECT_EQ(field(fileFlightPlanFields.route), "KEEP ME");
    EXPECT_TRUE(logHas("earth_awy.dat not found"));
}

// The simulator's exact ident gives its position; a code it knows only as part of another
// ident (XKS43, whose apt.dat description carries the ICAO code KS43) is placed at the
// average of its apt.dat runways; an unknown code is not placed.
TEST_F(RouteGeneratorTest, AirportPositionFallsBackToTheAptDatRunways) {
    startWithAliasField();
    float lat = 0, lon = 0;
    char found[32];
    ASSERT_TRUE(GetAirportCoordsForFlightPlan("KSEA", &lat, &lon, found));
    EXPECT_STREQ(found, "KSEA");
    EXPECT_NEAR(lat, kSeaLat, 0.02);

    ASSERT_TRUE(IcaoMap.count("KS43"));
    ASSERT_TRUE(GetAirportCoordsForFlightPlan("KS43", &lat, &lon, found));
    EXPECT_STREQ(found, "XKS43");
    EXPECT_NEAR(lat, 47.0, 1e-4);
    EXPECT_NEAR(lon, -120.99, 1e-4);
    EXPECT_TRUE(logHas("GenFP notice: airport KS43 resolved via apt.dat fallback (XPLM exact lookup got 'XKS43')"));

    struct Case {
        const char* code;
        const char* found;
    };
    const Case misses[] = {{"KSE", "KSEA"}, {"QQQQ", ""}, {"", ""}};
    for (const Case& c : misses) {
        EXPECT_FALSE(GetAirportCoordsForFlightPlan(c.code, &lat, &lon, found)) << c.code;
        EXPECT_STREQ(found, c.found) << c.code;
    }
}

// The button's arrival placed from its runways: a field within a frame's share of its file
// is read in the click; a larger one off the frame, the route generated on the frame the
// read lands, the same as from the read in the click.
TEST_F(RouteGeneratorTest, AnArrivalPlacedFromItsRunwaysIsReadOffTheFrameWhenOversized) {
    startWithAliasField();
    std::string routeInTheClick;
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized" : "within the share");
        std::unique_ptr<testsupport::HeldAirportReads> reads;
        if (oversized) reads = std::make_unique<testsupport::HeldAirportReads>(64);
        openForm("KS43");
        clearFlash();
        ASSERT_TRUE(click("Generate Random Flight Plan"));
        if (oversized) {
            xpsim::runFrame();
            EXPECT_TRUE(logHas("airport KS43 is larger than 64 bytes: read off the frame"));
            EXPECT_EQ(warningShown(), "") << "no warning while the read runs";
            EXPECT_EQ(flashShown(), "");
            testsupport::HeldAirportReads::land(*reads);
        }
        xpsim::runFrame();
        EXPECT_EQ(warningShown(), "");
        EXPECT_NE(flashShown().find("KSEA -> KS43"), std::string::npos) << flashShown();
        if (oversized)
            EXPECT_EQ(field(fileFlightPlanFields.route), routeInTheClick);
        else
            routeInTheClick = field(fileFlightPlanFields.route);
    }
}

TEST_F(RouteGeneratorTest, TransitionLevelByFirstLetter) {
    const std::pair<const char*, int> cases[] = {
        {"KSEA", 180}, {"CYVR", 180}, {"PHNL", 180}, {"TNCM", 180}, {"EDDF", 60},  {"DNMM", 50},  {"FAOR", 50},
        {"HECA", 50},  {"LFPG", 70},  {"MMMX", 200}, {"OMDB", 130}, {"RJTT", 140}, {"SBGR", 140}, {"UUEE", 80},
        {"VHHH", 150}, {"WSSS", 110}, {"ZBAA", 90},  {"zbaa", 90},  {"lfpg", 70},  {"EGLL", 60},  {"NZAA", 60},
        {"XXXX", 60},  {"1S2", 60},   {"", 60},      {nullptr, 60},
    };
    for (const auto& [icao, fl] : cases) EXPECT_EQ(FPGen_GuessTransLevelFL(icao), fl) << (icao ? icao : "null");
}

// Cruise levels by band: every draw in its range and step, and the whole range drawn.
TEST_F(RouteGeneratorTest, CruiseLevelsByBand) {
    struct Case {
        bool ifr;
        float nm;
        int low, high, step;
    };
    const Case cases[] = {
        {false, 50.0f, 20, 80, 5},    {true, 100.0f, 180, 250, 10}, {true, 200.0f, 180, 250, 10},
        {true, 200.5f, 240, 330, 10}, {true, 400.0f, 240, 330, 10}, {true, 400.5f, 300, 410, 10},
    };
    Random_Seed(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        std::set<int> seen;
        for (int i = 0; i < 600; ++i) {
            const int fl = FPGen_CruiseLevel(c.ifr, c.nm);
            EXPECT_GE(fl, c.low);
            EXPECT_LE(fl, c.high);
            EXPECT_EQ((fl - c.low) % c.step, 0) << fl;
            seen.insert(fl);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), (c.high - c.low) / c.step + 1);
    }
}

// "Generate Random Flight" at KSEA on the sample (four airports): IFR finds Portland, the
// only one 100 to 600 nm away, with its levels and route; VFR finds nothing between 15 and
// 80 nm (Boeing Field and Renton are closer) and leaves the form.
TEST_F(RouteGeneratorTest, GenerateRandomFlightOnTheSample) {
    openForm("");
    clearFlash();
    Random_Seed(3);
    ASSERT_TRUE(click("Generate Random Flight"));
    xpsim::runFrame();
    const FileFlightPlanFields& f = fileFlightPlanFields;
    EXPECT_EQ(field(f.arrival), "KPDX");
    const int fl = std::atoi(field(f.flightLevel).c_str());
    EXPECT_TRUE(fl >= 180 && fl <= 250 && fl % 10 == 0) << fl;
    EXPECT_EQ(field(f.transitionDep), "18000");
    EXPECT_EQ(field(f.transitionArr), "18000");
    EXPECT_GE(words(field(f.route)).size(), 2u);
    EXPECT_TRUE(logHas("Generated "));
    // One notice names the destination and the route: the route's does not replace it.
    EXPECT_EQ(flashShown().rfind("Vorlane:Destination: KPDX (", 0), 0u) << flashShown();
    EXPECT_NE(flashShown().find("Generated "), std::string::npos) << flashShown();

    openForm("KBFI");
    ASSERT_TRUE(click("VFR"));
    setField(f.route, "KEEP ME");
    clearFlash();
    ASSERT_TRUE(click("Generate Random Flight"));
    xpsim::runFrame();
    EXPECT_EQ(flashShown(), "Vorlane:No suitable airports found in range");
    EXPECT_EQ(field(f.arrival), "KBFI");
    EXPECT_EQ(field(f.flightLevel), "240");
    EXPECT_EQ(field(f.route), "KEEP ME");

    struct Case {
        const char* departure;
        const char* flash;
    };
    const Case stops[] = {{"KS", "Vorlane:Set departure airport first"},
                          {"KSE", "Vorlane:Departure airport not found"},
                          {"QQQQ", "Vorlane:Departure airport not found"}};
    for (const Case& c : stops) {
        setField(f.departure, c.departure);
        clearFlash();
        RandomDestination_Execute();
        EXPECT_EQ(flashShown(), c.flash) << c.departure;
        EXPECT_EQ(field(f.arrival), "KBFI");
    }
}

// A saved plan without route is completed by the generator and files unseen; in plan-only
// mode without runway dialog.
TEST_F(RouteGeneratorTest, SavedPlanFilesHeadless) {
    for (bool planOnly : {false, true}) {
        SCOPED_TRACE(planOnly);
        startPlugin("[General]\npluginAutostart=false\n", true);
        atGate();
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.plannedFL = 240;
        pilotObj.pianoDiVolo.clear();
        manualRunwaySelection = true;  // a saved plan never waits for the runway dialog
        ASSERT_TRUE(AutoFly_FileSavedPlan(planOnly));
        EXPECT_EQ(fileFlightPlanWinIsOpen, 0) << "the form stays hidden";
        EXPECT_TRUE(logHas("Creating headless File Flight Plan form for saved plan"));
        const std::string route = field(fileFlightPlanFields.route);
        EXPECT_GE(words(route).size(), 2u);
        EXPECT_EQ(headlessRandomPlanOnly, planOnly);
        // The first frame hands the reading of the navigation fixes to their worker; once they
        // have landed, the filing's own frames.
        xpsim::runFrame();
        ASSERT_TRUE(NavDataFixCache_WaitLoad(60000));
        xpsim::runFrames(4);
        if (planOnly) {
            EXPECT_EQ(isFPFiled, 1) << warningShown();
            EXPECT_EQ(pilotObj.pianoDiVolo, route);
            EXPECT_FALSE(AutoFly_FileSavedPlan(planOnly)) << "a filed plan is not filed again";
            EXPECT_TRUE(logHas("saved FP request ignored: a flight plan is already filed"));
        } else {
            EXPECT_TRUE(muiDepRunwayWin.isOpen) << "the user's manual runway choice opens its dialog";
        }
    }
}

// A saved plan's arrival placed from its runways, filed without the user: a field within a
// frame's share of its file is read in the call; a larger one off the frame, the filing
// waiting and run again on the frame the read lands, with the same route and its Insert
// armed.
TEST_F(RouteGeneratorTest, ASavedPlanWaitsForAnOversizedFieldItPlacesFromItsRunways) {
    std::string routeInTheCall;
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized" : "within the share");
        startWithAliasField();
        std::unique_ptr<testsupport::HeldAirportReads> reads;
        if (oversized) reads = std::make_unique<testsupport::HeldAirportReads>(64);
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KS43";
        pilotObj.plannedFL = 240;
        pilotObj.pianoDiVolo.clear();
        const bool armed = AutoFly_FileSavedPlan(true);
        if (oversized) {
            EXPECT_FALSE(armed) << "not read in the call";
            EXPECT_TRUE(logHas("airport KS43 is larger than 64 bytes: read off the frame"));
            EXPECT_TRUE(logHas("saved plan KSEA → KS43 waits for an airport read off the frame; filed when it lands"));
            EXPECT_EQ(field(fileFlightPlanFields.route), "");
            EXPECT_EQ(fileFlightPlanInsertPending, 0);
            testsupport::HeldAirportReads::land(*reads);
            reads.reset();  // the filing's own reads as usual
        } else {
            EXPECT_TRUE(armed);
        }
        EXPECT_TRUE(logHas("saved plan ready: KSEA → KS43 FL240"));
        EXPECT_EQ(fileFlightPlanInsertPending, 1) << "the Insert armed";
        const std::string route = field(fileFlightPlanFields.route);
        if (oversized)
            EXPECT_EQ(route, routeInTheCall);
        else
            routeInTheCall = route;
        EXPECT_GE(words(route).size(), 2u);
    }
}

// A random plan from KSEA (IFR) arms the Insert with Portland and files plan-only.
TEST_F(RouteGeneratorTest, RandomPlanFilesHeadless) {
    Random_Seed(11);
    ASSERT_TRUE(AutoFly_FileRandomPlan("KSEA", true));
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
    EXPECT_TRUE(logHas("random plan ready: KSEA → KPDX (vfr=0) — triggering Insert"));
    // The first frame hands the reading of the navigation fixes to their worker; once they
    // have landed, the filing's own frames.
    xpsim::runFrame();
    ASSERT_TRUE(NavDataFixCache_WaitLoad(60000));
    xpsim::runFrames(4);
    EXPECT_EQ(isFPFiled, 1) << warningShown();
    EXPECT_TRUE(headlessRandomPlanOnly);
    EXPECT_FALSE(AutoFly_FileRandomPlan("KS", true));
}

// A random plan that keeps failing (VFR from KSEA: no airport 15 to 80 nm away) tries again
// every 2 s of simulated time; after the eighth retry the hidden form is closed and nothing
// is filed. A request while a plan is filed drops a waiting retry.
TEST_F(RouteGeneratorTest, FailingRandomPlanRetriesTwoSecondsApartEightTimes) {
    developerDEBUG = true;
    pilotObj.vfrFlight = true;
    ASSERT_FALSE(AutoFly_FileRandomPlan("KSEA", true));
    EXPECT_TRUE(headlessRandomPlanOnly);
    std::vector<float> tries = {cachedElapsedTime};
    for (int i = 1; i <= 8; ++i) {
        ASSERT_EQ(randomPlanRetryCount, i);
        EXPECT_FLOAT_EQ(randomPlanRetryAt, tries.back() + 2.0f);
        const float due = randomPlanRetryAt;
        while (cachedElapsedTime < due) xpsim::runFrame();
        tries.push_back(cachedElapsedTime);
        if (i < 8) {
            EXPECT_EQ(logCount("RandomDestination failed (try " + std::to_string(i + 1) + "/8)"), 1);
        }
    }
    EXPECT_EQ(logCount(">>> retry firing — re-attempting random plan"), 8);
    EXPECT_EQ(logCount("RandomDestination failed after max retries — closing dialog"), 1);
    EXPECT_EQ(randomPlanRetryAt, 0.0f);
    EXPECT_EQ(randomPlanRetryCount, 0);
    EXPECT_FALSE(headlessRandomPlanOnly);
    EXPECT_EQ(form()->windowId, nullptr);
    xpsim::runSeconds(5.0);
    EXPECT_EQ(logCount(">>> retry firing — re-attempting random plan"), 8) << "no ninth retry";
    EXPECT_EQ(isFPFiled, 0);
    EXPECT_EQ(fileFlightPlanInsertPending, 0);

    ASSERT_FALSE(AutoFly_FileRandomPlan("KSEA", false));
    ASSERT_EQ(randomPlanRetryCount, 1);
    isFPFiled = 1;
    EXPECT_FALSE(AutoFly_FileRandomPlan("KSEA", false));
    EXPECT_EQ(randomPlanRetryAt, 0.0f);
    EXPECT_EQ(randomPlanRetryCount, 0);
    EXPECT_TRUE(logHas("AutoFly random FP request ignored: a flight plan is already filed"));
}

// With the shared global apt.dat as the scenery and the converted real airways as the
// plugin's navdata, "Generate Random Flight" at KSEA proposes an airport 100 to 600 nm
// away and fills its levels and an airway route.
TEST_F(RouteGeneratorTest, GenerateRandomFlightOnRealData) {
    const realnav::Data& real = realnav::data(VORLANE_SOURCE_DIR);
    if (real.navdata.empty()) GTEST_SKIP() << "no shared navigation data";
    const std::string root = testsupport::copySampleSim("realfp");
    const std::string global = root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const std::string unpack =
        "gzip -dc '" + realnav::sharedFolder(VORLANE_SOURCE_DIR) + "/apt.dat.gz' > '" + global + "'";
    ASSERT_EQ(std::system(unpack.c_str()), 0);
    for (const char* name : {"earth_fix.dat", "earth_nav.dat", "earth_awy.dat"})
        std::filesystem::copy_file(real.navdata + name, root + "/Resources/plugins/Vorlane/navdata/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    startPluginAt(root);
    int routes = 0;
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        openForm("");
        Random_Seed(static_cast<unsigned>(seed));
        ASSERT_TRUE(click("Generate Random Flight"));
        xpsim::runFrame();
        const FileFlightPlanFields& f = fileFlightPlanFields;
        const std::string arrival = field(f.arrival);
        ASSERT_EQ(arrival.size(), 4u);
        float lat = 0, lon = 0;
        char found[32];
        ASSERT_TRUE(GetAirportCoordsForFlightPlan(arrival.c_str(), &lat, &lon, found));
        const double cosLat = std::cos(kSeaLat * 3.14159 / 180.0);
        const double nm = std::hypot((lat - kSeaLat) * 60.0, (lon - kSeaLon) * 60.0 * cosLat);
        EXPECT_GE(nm, 99.0);
        EXPECT_LE(nm, 601.0);
        const int fl = std::atoi(field(f.flightLevel).c_str());
        EXPECT_TRUE(fl >= 180 && fl <= 410 && fl % 10 == 0) << fl;
        EXPECT_EQ(field(f.transitionDep), "18000");
        EXPECT_EQ(std::atoi(field(f.transitionArr).c_str()), FPGen_GuessTransLevelFL(arrival.c_str()) * 100);
        if (words(field(f.route)).size() >= 2) ++routes;
    }
    EXPECT_GE(routes, 2) << "most real destinations get an airway route";

    // Bologna to Perugia starts at the BOA VOR on Bologna's airport, where the airways put
    // BOA, not at the BOA NDB 4.5 nm to the west.
    {
        openForm("LIRZ");
        const FileFlightPlanFields& f = fileFlightPlanFields;
        setField(f.departure, "LIPE");
        ASSERT_TRUE(click("Generate Random Flight Plan"));
        xpsim::runFrame();
        const std::vector<std::string> route = words(field(f.route));
        ASSERT_GE(route.size(), 2u) << field(f.route);
        EXPECT_EQ(route.front(), "BOA") << field(f.route);
        for (std::size_t i = 1; i < route.size(); ++i)
            EXPECT_TRUE(real.segments.count({route[i - 1], route[i]})) << route[i - 1] << " " << route[i];
    }

    // What every real airport offers a landing aircraft, read by the test itself.
    const std::map<std::string, realnav::Landable> landable = realnav::landableAirports(global, root);
    ASSERT_GT(landable.size(), 30000u);

    // Around Seattle a VFR flight finds Victoria's seaplane harbour; around Frankfurt an
    // IFR flight finds a great many grass strips and short runways.
    struct Case {
        const char* departure;
        bool ifr;
        double massKg;
        double minHardM;
    };
    const Case cases[] = {{"KSEA", false, 1000, 0}, {"EDDF", true, 70000, 1800}};
    std::string error;
    for (const Case& c : cases) {
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/weight/m_total", {c.massKg}, &error)) << error;
        for (int seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.departure) + " seed " + std::to_string(seed));
            openForm("");
            const FileFlightPlanFields& f = fileFlightPlanFields;
            setField(f.departure, c.departure);
            if (MUI_GetCheckboxState(form(), c.ifr ? f.ifr : f.vfr) != 1) {
                ASSERT_TRUE(click(c.ifr ? "IFR" : "VFR"));
            }
            ASSERT_EQ(MUI_GetCheckboxState(form(), f.ifr), c.ifr ? 1 : 0);
            Random_Seed(static_cast<unsigned>(seed));
            ASSERT_TRUE(click("Generate Random Flight"));
            xpsim::runFrame();
            const std::string arrival = field(f.arrival);
            ASSERT_EQ(arrival.size(), 4u);
            const auto it = landable.find(arrival);
            ASSERT_NE(it, landable.end());
            EXPECT_EQ(it->second.kind, 1) << arrival << " is no land airport";
            EXPECT_EQ(it->second.land, 1) << arrival << " has no land runway";
            if (c.ifr) {
                EXPECT_GE(it->second.hardM, c.minHardM) << arrival << " has no hard runway long enough";
            }
        }
    }
}

// Idents of 3 or 5 characters, with a digit or starting with X, are never proposed, nor
// airports outside the band, nor airports the aircraft cannot land at: seaplane bases,
// heliports, fields with only a helipad or a water runway, and for IFR a runway that is not
// hard or too short for the aircraft's mass. A departure with nothing in the band gets no
// destination.
class RandomDestinationIdentsTest : public HostTest {};

TEST_F(RandomDestinationIdentsTest, OnlyLandableFourLetterIdentsInTheBand) {
    const std::string root = testsupport::copySampleSim("idents");
    // Runway rows: "asphalt 2000" is a row 100 of that surface code and length (metres),
    // "helipad" a row 102, "" none.
    struct Fixture {
        int kind;  // header row code: 1 land airport, 16 seaplane base, 17 heliport
        const char* ident;
        double bearing, nm;
        int surface;     // 0: no row 100
        double lengthM;  // of the row 100
        bool helipad;
    };
    const Fixture airports[] = {
        // VFR band (15-80 nm)
        {1, "S43", 0, 40, 1, 1000, false},
        {1, "KABCD", 45, 40, 1, 1000, false},
        {1, "K2S0", 90, 40, 1, 1000, false},
        {1, "XKSA", 135, 40, 1, 1000, false},
        {1, "xkSB", 180, 40, 1, 1000, false},
        {1, "KTEN", 230, 10, 1, 1000, false},
        {1, "KEIG", 270, 85, 1, 1000, false},
        {1, "KFIF", 315, 50, 1, 1000, false},
        {1, "KSIX", 200, 60, 3, 500, false},  // a grass strip is fine for VFR
        {16, "KSEP", 20, 30, 13, 2000, false},
        {17, "KHEL", 60, 30, 0, 0, true},
        {1, "KPAD", 100, 30, 0, 0, true},
        {1, "KWAT", 160, 30, 13, 2000, false},
        // IFR band (100-600 nm)
        {1, "KGRS", 10, 200, 3, 3000, false},
        {1, "KSHO", 70, 250, 1, 1000, false},
        {1, "KMID", 120, 300, 2, 1500, false},
        {1, "KLNG", 170, 350, 1, 3000, false},
        {16, "KSEW", 220, 150, 13, 4000, false},
    };
    std::ostringstream apt;
    apt.precision(9);
    apt << "I\n1000 Version - test airports\n\n";
    const double cosLat = std::cos(kSeaLat * M_PI / 180.0);
    for (const Fixture& a : airports) {
        const double lat = kSeaLat + a.nm / 60.0 * std::cos(a.bearing * M_PI / 180.0);
        const double lon = kSeaLon + a.nm / 60.0 * std::sin(a.bearing * M_PI / 180.0) / cosLat;
        apt << a.kind << " 100 0 0 " << a.ident << " Test field\n1302 datum_lat " << lat << "\n1302 datum_lon " << lon
            << "\n";
        if (a.surface) {
            // North-south, centred on the datum.
            const double half = a.lengthM / 2.0 / 1852.0 / 60.0;
            apt << "100 30 " << a.surface << " 0 0.25 0 2 1 18 " << lat + half << " " << lon << " 0 0 3 0 0 0 36 "
                << lat - half << " " << lon << " 0 0 3 0 0 0\n";
        }
        if (a.helipad) apt << "102 H1 " << lat << " " << lon << " 0 20 20 1 0 0 0.25 0\n";
        apt << "\n";
    }
    apt << "99\n";
    testsupport::writeFile(root + "/Custom Scenery/Idents/Earth nav data", "apt.dat", apt.str());
    startHost(root);
    // The airport index the plugin builds at start, which tells the runways.
    const int savedVersion = fDV_XPlaneVersion;
    fDV_XPlaneVersion = 12000;
    IcaoMap.clear();
    ILSMap.clear();
    testing::internal::CaptureStdout();
    Utils_readAllAptDat();
    testing::internal::GetCapturedStdout();
    struct Forget {
        int version;
        ~Forget() {
            IcaoMap.clear();
            ILSMap.clear();
            fDV_XPlaneVersion = version;
        }
    } forget{savedVersion};
    ASSERT_TRUE(IcaoMap.count("KFIF") && IcaoMap.count("KPDX"));
    // The aircraft's mass is read as the plugin reads it, through the handle start-up finds.
    struct Weight {
        XPLMDataRef saved = aircraftWeight;
        ~Weight() { aircraftWeight = saved; }
    } weight;
    aircraftWeight = XPLMFindDataRef("sim/flightmodel/weight/m_total");
    ASSERT_NE(aircraftWeight, nullptr);
    std::string error;

    struct Case {
        const char* what;
        bool ifr;
        double massKg;
        std::set<std::string> proposed;
    };
    const Case cases[] = {
        {"VFR, light", false, 1000, {"KFIF", "KSIX"}},
        {"VFR, airliner", false, 70000, {"KFIF", "KSIX"}},
        {"IFR, light: hard runways", true, 1000, {"KSHO", "KMID", "KLNG", "KPDX"}},
        {"IFR, medium: hard runways of 1200 m", true, 20000, {"KMID", "KLNG", "KPDX"}},
        {"IFR, airliner: hard runways of 1800 m", true, 70000, {"KLNG", "KPDX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/weight/m_total", {c.massKg}, &error)) << error;
        std::set<std::string> proposed;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            Random_Seed(seed);
            const FPGenResult r =
                FPGen_RandomDestination("KSEA", static_cast<float>(kSeaLat), static_cast<float>(kSeaLon), c.ifr);
            // The unsuitable fields nearest to a probe take it, so a search may find nothing.
            if (!r.found) continue;
            proposed.insert(r.icao);
            EXPECT_GE(r.distanceNm, c.ifr ? 100.0f : 15.0f);
            EXPECT_LE(r.distanceNm, c.ifr ? 600.0f : 80.0f);
            if (!c.ifr) {
                EXPECT_TRUE(r.cruiseFL >= 20 && r.cruiseFL <= 80 && r.cruiseFL % 5 == 0) << r.cruiseFL;
            }
            EXPECT_EQ(r.depTransitionFt, 18000);
            EXPECT_EQ(r.arrTransitionFt, 18000);
        }
        // Every suitable airport of the band is proposed by one seed or another.
        EXPECT_EQ(proposed, c.proposed);
    }

    Random_Seed(1);
    const FPGenResult none =
        FPGen_RandomDestination("", static_cast<float>(kSeaLat), static_cast<float>(kSeaLon), false);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.icao[0], '\0');
    EXPECT_EQ(none.cruiseFL, 0);
}

}  // namespace file_RouteGeneratorTest
