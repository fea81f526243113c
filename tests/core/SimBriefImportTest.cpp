// The SimBrief import: the two reply scanners and the plan taken from a reply as tables;
// then, with the plugin started under the simulated host at a Seattle-Tacoma gate and the
// stand-in SimBrief service on 127.0.0.1 (its certificate verified against its own
// authority), the form's button clicked as a user clicks it: the form filled from the
// latest plan with its highlights and notice, then filed; the userid= retry after a 400;
// each kind of failure named in words (a time-out, no connection, a reply too large or cut
// off, an unknown pilot, a reply that is no plan), nothing filled; the pilot ID prompt;
// reply texts carrying control characters, which never reach the form or settings.ini;
// and the request off the simulator's frame: a held answer leaves the click and every
// frame free with the wait shown, one request at a time, and a reply whose form is gone
// fills nothing.
#include "FormInput.h"
#include "SimBriefStandIn.h"
#include "StartedPlugin.h"

#include "XPLMDisplay.h"
#include "XPLMProcessing.h"
#include "airport/NavDataFixCache.h"
#include "base/BackgroundJobs.h"
#include "base/Config.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/Reset.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/SimBriefImport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace file_SimBriefImportTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
const std::string kFixtures = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/";
const std::string kWholePlan = kFixtures + "ksea-kpdx.json";

std::string fixture(const std::string& name) { return testsupport::readFile(kFixtures + name); }

// ---- the scanners and the plan, without the simulator ----------------------------------

TEST(SimBriefScanners, FindTheFirstValueOfTheirKey) {
    struct Case {
        const char* text;
        const char* key;
        const char* string;  // SimBrief_ScanString
        const char* number;  // SimBrief_ScanNumber
    };
    const Case cases[] = {
        {"{\"route\":\"SUMMA BTG\"}", "route", "SUMMA BTG", ""},
        {"{\"a\":\"1\"}", "route", "", ""},                                            // missing key
        {"{\"route\":\"\"}", "route", "", ""},                                         // empty value
        {"{\"route\":\"SUMMA", "route", "", ""},                                       // no closing quote
        {"{\"route\": \"SUMMA\"}", "route", "SUMMA", ""},                              // a blank after the colon
        {"{\n  \"route\" :\r\n\t\"SUMMA\"\n}", "route", "SUMMA", ""},                  // pretty-printed
        {"{\"a\":\"route\",\"route\":\"BTG\"}", "route", "BTG", ""},                   // a value is no key
        {"{\"route\":[\"SUMMA\"]}", "route", "", ""},                                  // not a string
        {"{\"trans_alt\":\n    18000}", "trans_alt", "", "18000"},                     // a number on the next line
        {"{\"icao_airline\":\"DAL\",\"airline\":\"UAL\"}", "airline", "UAL", ""},      // not a key's tail
        {"{\"x\":\"1\",\"x\":\"2\"}", "x", "1", "1"},                                  // the first one
        {"{\"initial_altitude\":  \"35000\"}", "initial_altitude", "35000", "35000"},  // blanks and quotes
        {"{\"trans_alt\":18000,\"b\":1}", "trans_alt", "", "18000"},                   // a bare number
        {"{\"t\":\"-12.5ft\"}", "t", "-12.5ft", "-12.5"},                              // '-' and '.'
        {"{\"t\":\"\t\"-3\"}", "t", "\t", "-3"},                                       // a tab is a blank
        {"{\"t\":\"FL350\"}", "t", "FL350", ""},                                       // no digit first
        {"{\"t\":", "t", "", ""},                                                      // nothing after the colon
        {"", "t", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SimBrief_ScanString(c.text, c.key), c.string);
        EXPECT_EQ(SimBrief_ScanNumber(c.text, c.key), c.number);
    }
}

// A reply with the given general values and the two airports with their transition
// altitudes ("" leaves a key out).
std::string reply(const std::string& airline, const std::string& number, const std::string& altitude,
                  const std::string& route, const std::string& taDep = "18000", const std::string& taArr = "18000") {
    auto item = [](const char* key, const std::string& value) {
        return value.empty() ? std::string() : "\"" + std::string(key) + "\":\"" + value + "\",";
    };
    return "{\"general\":{" + item("airline", airline) + item("flight_number", number) +
           item("initial_altitude", altitude) + item("route", route) +
           "\"x\":\"\"},\"origin\":{\"icao_code\":\"KSEA\"," + item("trans_alt", taDep) +
           "\"x\":\"\"},\"destination\":{\"icao_code\":\"KPDX\"," + item("trans_alt", taArr) + "\"x\":\"\"}}";
}

TEST(SimBriefPlan, CruiseLevelTransitionAltitudesAndTheNotice) {
    const std::string route50 = "SUMMA HELNS BTG SUMMA HELNS BTG SUMMA HELNS BTG AB";
    const std::string route51 = route50 + "D";
    ASSERT_EQ(route50.size(), 50u);
    struct Case {
        std::string body;
        int fl;
        std::string notice;
    };
    const Case cases[] = {
        {reply("DAL", "1234", "35000", "SUMMA BTG"), 350,
         "SimBrief fetched: DAL1234 | KSEA -> KPDX | FL350 | TA 18000/18000ft | SUMMA BTG"},
        {reply("DAL", "1234", "", "SUMMA BTG"), 320,  // missing
         "SimBrief plan incomplete (no cruise level, FL320 put in), check the form: DAL1234 | KSEA -> KPDX | FL320 | "
         "TA 18000/18000ft | SUMMA BTG"},
        {reply("DAL", "1234", "99", "SUMMA BTG"), 320,
         "SimBrief plan incomplete (no cruise level, FL320 put in), check the form: DAL1234 | KSEA -> KPDX | FL320 | "
         "TA 18000/18000ft | SUMMA BTG"},
        {reply("DAL", "1234", "100", "SUMMA BTG"), 1,
         "SimBrief fetched: DAL1234 | KSEA -> KPDX | FL1 | TA 18000/18000ft | SUMMA BTG"},
        {reply("DAL", "1234", "-.-", "SUMMA BTG"), 320,  // unreadable
         "SimBrief plan incomplete (no cruise level, FL320 put in), check the form: DAL1234 | KSEA -> KPDX | FL320 | "
         "TA 18000/18000ft | SUMMA BTG"},
        {reply("DAL", "1234", "99999999999999999999", ""), 21474836,  // held inside an int
         "SimBrief plan incomplete (no route), check the form: DAL1234 | KSEA -> KPDX | FL21474836 | TA "
         "18000/18000ft"},
        {reply("DAL", "", "35000", route50), 350,
         "SimBrief fetched: DAL | KSEA -> KPDX | FL350 | TA 18000/18000ft | " + route50},
        {reply("", "1234", "35000", route51), 350,
         "SimBrief fetched:  | KSEA -> KPDX | FL350 | TA 18000/18000ft | " + route50 + "..."},
        {reply("DAL", "1234", "35000", "SUMMA", "0", ""), 350,  // both 0 or missing: no TA part
         "SimBrief fetched: DAL1234 | KSEA -> KPDX | FL350 | SUMMA"},
        {reply("DAL", "1234", "35000", "SUMMA", "", "6000"), 350,
         "SimBrief fetched: DAL1234 | KSEA -> KPDX | FL350 | TA 0/6000ft | SUMMA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SimBriefPlan plan = SimBrief_ExtractPlan(c.body);
        EXPECT_EQ(plan.cruiseFL, c.fl);
        EXPECT_EQ(SimBrief_Summary(plan), c.notice);
    }
}

TEST(SimBriefPlan, OriginAndDestinationPartsGiveTheAirportsAndTheirTransitionAltitudes) {
    const SimBriefPlan whole = SimBrief_ExtractPlan(testsupport::readFile(kWholePlan));
    EXPECT_TRUE(whole.found);
    EXPECT_EQ(whole.departure, "KSEA");
    EXPECT_EQ(whole.arrival, "KPDX");
    EXPECT_EQ(whole.route, "SUMMA HELNS BTG");
    EXPECT_EQ(whole.airline, "DAL");
    EXPECT_EQ(whole.flightNumber, "1234");
    EXPECT_EQ(whole.cruiseFL, 210);
    EXPECT_EQ(whole.transitionDepFt, 18000);
    EXPECT_EQ(whole.transitionArrFt, 18000);

    // Without the markers: the first airport code of the body, no arrival, no transition.
    const SimBriefPlan bare = SimBrief_ExtractPlan(fixture("no-markers.json"));
    EXPECT_TRUE(bare.found);
    EXPECT_EQ(bare.departure, "KSEA");
    EXPECT_EQ(bare.arrival, "");
    EXPECT_EQ(bare.transitionDepFt, 0);
    EXPECT_EQ(bare.transitionArrFt, 0);
    EXPECT_EQ(bare.cruiseFL, 350);

    // The origin's code wins over an earlier one; the destination part ends 2000 characters on.
    const std::string far = "{\"icao_code\":\"EGLL\",\"origin\":{\"icao_code\":\"KSEA\"},\"destination\":{" +
                            std::string(2000, ' ') + "\"icao_code\":\"KPDX\"}}";
    const SimBriefPlan cut = SimBrief_ExtractPlan(far);
    EXPECT_EQ(cut.departure, "KSEA");
    EXPECT_EQ(cut.arrival, "");

    // A destination marker before the origin's: no origin part.
    const SimBriefPlan swapped = SimBrief_ExtractPlan(
        "{\"destination\":{\"icao_code\":\"KPDX\",\"trans_alt\":\"18000\"},\"origin\":{\"icao_code\":\"KSEA\"}}");
    EXPECT_EQ(swapped.departure, "KPDX") << "the first code of the body";
    EXPECT_EQ(swapped.arrival, "KPDX");
    EXPECT_EQ(swapped.transitionDepFt, 0);

    EXPECT_FALSE(SimBrief_ExtractPlan(fixture("not-json.html")).found);
}

// Texts from the reply reach the form only printable and cut to their field: a line feed,
// a NUL, an escape or a byte above ASCII becomes a blank.
TEST(SimBriefPlan, ControlCharactersAndLongTextsAreCleanedAndCut) {
    const std::string body = std::string("{\"airline\":\"D\rL\",\"flight_number\":\"12") + '\0' +
                             "4\",\"route\":\"SUMMA\nBTG\x1b\xC3\xA9\",\"origin\":{\"icao_code\":\"KSEA0123456789\"},"
                             "\"destination\":{\"icao_code\":\"KPDX\"},\"fetch\":{\"status\":\"Bad\tID\x07\"}}";
    const SimBriefPlan plan = SimBrief_ExtractPlan(body);
    EXPECT_EQ(plan.airline, "D L");
    EXPECT_EQ(plan.flightNumber, "12 4");
    EXPECT_EQ(plan.route, "SUMMA BTG   ");
    EXPECT_EQ(plan.departure, "KSEA01234") << "cut to the departure field's 9 characters";
    EXPECT_EQ(SimBrief_ErrorNotice(body, 400), "Bad ID ");
    EXPECT_EQ(SimBrief_ErrorNotice("{\"status\":\"" + std::string(400, 'x') + "\"}", 400).size(), 247u)
        << "cut to what the notice shows";
    // Without a status text the HTTP status is put in words.
    const std::pair<long, const char*> statuses[] = {
        {502, "SimBrief is unavailable right now (HTTP 502), try again later"},
        {503, "SimBrief is unavailable right now (HTTP 503), try again later"},
        {500, "SimBrief failed on its side (HTTP 500), try again later"},
        {403, "SimBrief refused the request (HTTP 403): check the pilot ID in Options"},
        {429, "SimBrief: too many requests (HTTP 429), wait a minute and fetch again"},
        {418, "SimBrief refused the request (HTTP 418)"},
        {302, "SimBrief answered without a flight plan (HTTP 302)"},
    };
    for (const auto& [status, notice] : statuses) EXPECT_EQ(SimBrief_ErrorNotice("<html>x</html>", status), notice);
    EXPECT_EQ(SimBrief_ScanString(std::string("{\"route\":\"") + std::string(5000, 'A') + "\"}", "route").size(),
              5000u);
    EXPECT_EQ(SimBrief_ExtractPlan(std::string("{\"route\":\"") + std::string(5000, 'A') + "\"}").route.size(),
              static_cast<std::size_t>(kMuiMaxEditLength));
}

// The filing takes fixes and navaids only: DCT and airway names are named in the notice as
// not filed; a fix, a navaid, a procedure name or a position is none of them.
TEST(SimBriefPlan, AirwaysAndDctInTheRouteAreNamedAsNotFiled) {
    struct Case {
        const char* route;
        std::vector<std::string> notFiled;
    };
    const Case cases[] = {
        {"SUMMA HELNS BTG", {}},
        {"SUMMA V23 HELNS DCT BTG", {"V23", "DCT"}},
        {"DCT SEA J1 BTG Q3 T257 LKV", {"DCT", "J1", "Q3", "T257"}},
        {"  TOMPI UL607 SPI UN871B MOKOR  ", {"UL607", "UN871B"}},
        {"HAROB6 SUMMA 4730N12000W BTG KSEA", {}},  // a SID, a position, an airport
        {"V1234 J UL U1 DCTX", {"U1"}},             // too many digits, no digit, a name
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(SimBrief_RouteItemsNotFiled(c.route), c.notFiled);
    }
    EXPECT_EQ(SimBrief_Summary(SimBrief_ExtractPlan(reply("DAL", "1234", "35000", "SUMMA V23 HELNS DCT BTG"))),
              "SimBrief fetched: DAL1234 | KSEA -> KPDX | FL350 | TA 18000/18000ft | SUMMA V23 HELNS DCT BTG"
              " | not filed: V23 DCT");
    // A route of airways only: the notice names as many as it holds, then "...".
    std::string airways;
    for (int i = 0; i < 80; ++i) airways += "DCT V" + std::to_string(100 + i) + " ";
    const std::string longNotice = SimBrief_Summary(SimBrief_ExtractPlan(reply("DAL", "1234", "35000", airways)));
    EXPECT_LE(longNotice.size(), 247u) << longNotice;
    EXPECT_EQ(longNotice.substr(longNotice.size() - 4), " ...") << longNotice;
}

// A reply is used only when its JSON object closes: a reply cut anywhere (inside a string,
// after a brace within a string) is not whole; blanks around it are.
TEST(SimBriefPlan, OnlyAWholeJsonObjectCountsAsAReply) {
    const std::string plan = testsupport::readFile(kWholePlan);
    EXPECT_TRUE(SimBrief_WholeJsonObject(plan));
    EXPECT_TRUE(SimBrief_WholeJsonObject(" \n" + plan + "\r\n"));
    EXPECT_TRUE(SimBrief_WholeJsonObject(R"({"route":"A } B \" }","x":[1,{"y":"]"}]})"));
    const std::size_t lastBrace = plan.rfind('}');
    for (std::size_t cut : {std::size_t{1}, plan.size() / 2, lastBrace}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(SimBrief_WholeJsonObject(plan.substr(0, cut)));
    }
    EXPECT_FALSE(SimBrief_WholeJsonObject(R"({"route":"A } B \"})"));
    EXPECT_FALSE(SimBrief_WholeJsonObject(plan + "<html>"));
    EXPECT_FALSE(SimBrief_WholeJsonObject(""));
    EXPECT_FALSE(SimBrief_WholeJsonObject(fixture("not-json.html")));
}

TEST(SimBriefPlan, TheRequestUrlEscapesTheIdAndFollowsTheEnvironment) {
    unsetenv(kSimBriefBaseUrlEnv);
    EXPECT_EQ(SimBrief_RequestUrl("username", "123456", nullptr),
              "https://www.simbrief.com/api/xml.fetcher.php?username=123456&json=1");
    EXPECT_EQ(SimBrief_RequestUrl("userid", "1 2&x=/", nullptr),
              "https://www.simbrief.com/api/xml.fetcher.php?userid=1%202%26x%3D%2F&json=1");
    setenv(kSimBriefBaseUrlEnv, "https://127.0.0.1:8443//", 1);
    EXPECT_EQ(SimBrief_RequestUrl("username", "7", nullptr),
              "https://127.0.0.1:8443/api/xml.fetcher.php?username=7&json=1");
    setenv(kSimBriefBaseUrlEnv, "http://127.0.0.1:8080", 1);
    std::string why;
    EXPECT_EQ(SimBrief_RequestUrl("username", "7", &why), "");
    EXPECT_EQ(why, "VORLANE_SIMBRIEF_BASE_URL must begin with https://");
    unsetenv(kSimBriefBaseUrlEnv);
}

// ---- the import under the simulated host, against the stand-in service ------------------

// The notices shown, in order.
std::vector<std::string> notices;
// The notice that stands while a request is out.
const std::string kFetching = "Vorlane:SimBrief: fetching the latest flight plan . . .";
void captureFlash(const char* message, float) { notices.emplace_back(message); }

class SimBriefImportTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("simbrief-standin"), &error_)) << error_;
        service_.attach(server_);
        service_.setReply(200, testsupport::readFile(kWholePlan));
        setenv(kSimBriefBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kSimBriefCaFileEnv, server_.caFile().c_str(), 1);
    }
    void TearDown() override {
        unsetenv(kSimBriefBaseUrlEnv);
        unsetenv(kSimBriefCaFileEnv);
        server_.holdAnswers(false);
        server_.stop();
        simbriefRequestTimeLimitMs = 15000;
        MUI_DestroyWindow(&muiSimbriefIDWin);
        notices.clear();
        testsupport::resetFilingGlobals();
        StartedPluginTest::TearDown();
    }

    // The plugin started at the gate with these settings, developer mode on and the
    // notices caught; the form opened with Delta 1234's fields as a user left them.
    void startAtGate(const std::string& settings) {
        startPlugin("[General]\npluginAutostart=false\n" + settings, true);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        xpsim::runFrames(3);
        developerDEBUG = true;
        ScreenTextTargets targets;
        targets.flash = captureFlash;
        Log_SetScreenTextTargets(targets);
        CreateFileFlightPlanModern();
        xpsim::runFrame();
        const FileFlightPlanFields& f = fileFlightPlanFields;
        setField(f.airline, "UAL");
        setField(f.flightNumber, "77");
        setField(f.arrival, "KBFI");
        setField(f.transitionDep, "5000");
        setField(f.transitionArr, "6000");
        setField(f.flightLevel, "100");
        setField(f.route, "OLD ROUTE");
        xpsim::runFrame();
    }
    void startWithPilotId() { startAtGate("[SimBrief]\nsimbriefPilotID=123456\n"); }

    static void setField(int index, const char* text) { MUI_SetTextFieldValue(&muiFileFlightPlanWin, index, text); }
    static std::string field(int index) { return MUI_GetTextFieldValue(&muiFileFlightPlanWin, index); }
    // Every field of the form, to see that nothing changed.
    static std::string formDigest() {
        const FileFlightPlanFields& f = fileFlightPlanFields;
        std::string out;
        for (int i : {f.airline, f.flightNumber, f.departure, f.arrival, f.transitionDep, f.transitionArr,
                      f.flightLevel, f.route})
            out += field(i) + "|";
        return out;
    }
    static bool highlighted(int index) {
        return muiFileFlightPlanWin.elements[index].highlightUntil >= XPLMGetElapsedTime() + 2.9f;
    }
    // The button clicked where the form draws it, then the frame that reads the reply once
    // the worker has it.
    static void clickFetch() {
        ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
        awaitReply();
    }
    static void awaitReply() {
        ASSERT_TRUE(SimBrief_WaitFetched(60000));
        xpsim::runFrame();
        EXPECT_FALSE(SimBrief_FetchInFlight());
    }
    // Until the stand-in has the request (it is sent from the worker): a bounded wait.
    void awaitRequests(std::size_t n) const {
        for (int i = 0; i < 6000 && server_.requests().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server_.requests().size(), n);
    }
    std::vector<std::string> queries() const {
        std::vector<std::string> out;
        for (const auto& r : server_.requests()) out.push_back(standin::SimBriefService::query(r));
        return out;
    }
    // Clicks into the prompt's field, empties it and types the text, as a user.
    static void typeIntoPrompt(const std::string& text) {
        int index = -1;
        for (int i = 0; i < muiSimbriefIDWin.elementCount; ++i)
            if (muiSimbriefIDWin.elements[i].kind == MUI_TEXTFIELD) index = i;
        testsupport::typeIntoField(muiSimbriefIDWin, index, text);
    }
    std::string savedPilotId() const {
        Settings_FinishWrites();
        const std::string ini = testsupport::readFile(settingsPath());
        const std::size_t at = ini.find("simbriefPilotID=");
        if (at == std::string::npos) return "";
        return ini.substr(at + 16, ini.find('\n', at) - at - 16);
    }

    standin::SpeechServer server_;
    standin::SimBriefService service_;
    std::string error_;
};

// One click fills every field from the latest plan, each highlighted for 3 s, with the
// summary notice; the filled form then files the plan.
TEST_F(SimBriefImportTest, OneClickFillsTheFormFromTheLatestPlanAndItFiles) {
    startWithPilotId();
    clickFetch();
    const std::vector<standin::SpeechServer::Request> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/xml.fetcher.php?username=123456&json=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Vorlane-Plugin/3.0");

    const FileFlightPlanFields& f = fileFlightPlanFields;
    struct Filled {
        int index;
        const char* text;
    };
    const Filled filled[] = {{f.departure, "KSEA"},      {f.arrival, "KPDX"},       {f.route, "SUMMA HELNS BTG"},
                             {f.flightLevel, "210"},     {f.airline, "DAL"},        {f.flightNumber, "1234"},
                             {f.transitionDep, "18000"}, {f.transitionArr, "18000"}};
    for (const Filled& x : filled) {
        EXPECT_EQ(field(x.index), x.text);
        EXPECT_TRUE(highlighted(x.index)) << x.text;
    }
    EXPECT_EQ(notices,
              (std::vector<std::string>{
                  kFetching,
                  "Vorlane:SimBrief fetched: DAL1234 | KSEA -> KPDX | FL210 | TA 18000/18000ft | SUMMA HELNS BTG"}));
    EXPECT_EQ(logCount("SimBrief fetch completed successfully"), 1);
    EXPECT_EQ(logCount("SimBrief: dep=KSEA arr=KPDX FL=210 airline=DAL flt=1234 TA_dep=18000 TA_arr=18000 "
                       "route=SUMMA HELNS BTG"),
              1);
    EXPECT_NE(drawn("KPDX"), nullptr) << "the form shows the arrival";

    ASSERT_TRUE(click("Manual runway selection"));
    ASSERT_TRUE(click("Insert Flightplan"));
    // The first frame hands the reading of the navigation fixes to their worker; once they
    // have landed, the filing's own frames.
    xpsim::runFrame();
    ASSERT_TRUE(NavDataFixCache_WaitLoad(60000));
    xpsim::runFrames(4);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(logCount("Flight Plan filed: (KSEA) SUMMA HELNS BTG (KPDX)"), 1);
    EXPECT_EQ(pilotObj.plannedFL, 210);
    EXPECT_STREQ(IcaoFlightName, "DAL");
}

TEST_F(SimBriefImportTest, AnIdTheServiceRefusesAsUsernameIsSentAgainAsUserid) {
    startWithPilotId();
    service_.refuseUsername(true);
    clickFetch();
    EXPECT_EQ(queries(), (std::vector<std::string>{"username=123456&json=1", "userid=123456&json=1"}));
    EXPECT_EQ(logCount("username= returned 400 \xE2\x80\x94 trying userid= fallback"), 1);
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].rfind("Vorlane:SimBrief fetched: DAL1234 | KSEA -> KPDX", 0), 0u) << notices[1];
}

// Every way a fetch can fail, as the user meets it: the wait is shown, then a notice that
// says in words what happened, and not one field of the form changes. The time-out is the
// stand-in holding its answer past a short limit (only the notice is looked at); no
// connection is a port nobody listens on.
TEST_F(SimBriefImportTest, EachKindOfFailureIsNamedAndFillsNothing) {
    startWithPilotId();
    const std::string plan = testsupport::readFile(kWholePlan);
    std::string closedPort;
    {
        standin::SpeechServer gone;
        ASSERT_TRUE(gone.start(testsupport::makeTempDir("simbrief-gone"), &error_)) << error_;
        closedPort = gone.baseUrl();
        gone.stop();
    }
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::function<void()> arrange;  // on top of the reply; undone after each case
        std::string notice;
        std::size_t requests;
    };
    const Case cases[] = {
        {"time-out", 200, plan,
         [this] {
             simbriefRequestTimeLimitMs = 300;
             server_.holdAnswers(true);
         },
         "Vorlane:SimBrief did not answer in time (time-out)", 1},
        {"no connection", 200, plan, [&] { setenv(kSimBriefBaseUrlEnv, closedPort.c_str(), 1); },
         "Vorlane:SimBrief: no connection to the service", 0},
        {"untrusted certificate", 200, plan, [] { unsetenv(kSimBriefCaFileEnv); },
         "Vorlane:SimBrief: no secure connection (the service's certificate was refused)", 0},
        {"reply too large", 200, plan, [this] { service_.setAnnouncedLength(64LL * 1024 * 1024); },
         "Vorlane:SimBrief reply too large (over 16 MB), not read", 1},
        {"reply cut short of its announced length", 200, plan,
         [&] { service_.setAnnouncedLength(static_cast<long long>(plan.size()) + 500); },
         "Vorlane:SimBrief reply cut off, nothing filled", 1},
        {"reply cut with no length announced", 200, plan.substr(0, plan.find("\"destination\"") + 40),
         [this] { server_.setOmitLength(true); }, "Vorlane:SimBrief reply cut off, nothing filled", 1},
        {"unknown pilot ID", 400, fixture("status-error.json"), nullptr,
         "Vorlane:SimBrief: unknown pilot ID 123456 (Error: Unknown UserID)", 2},
        {"unknown pilot ID, no status text", 400, "", nullptr, "Vorlane:SimBrief: unknown pilot ID 123456", 2},
        {"an empty body with 200", 200, "", nullptr, "Vorlane:SimBrief reply is not a flight plan", 1},
        {"an HTML page with 200", 200, fixture("not-json.html"), nullptr, "Vorlane:SimBrief reply is not a flight plan",
         1},
        {"JSON without a plan with 200", 200, "{\"fetch\":{\"status\":\"Success\"}}", nullptr,
         "Vorlane:SimBrief reply is not a flight plan", 1},
        {"gateway page", 502, fixture("not-json.html"), nullptr,
         "Vorlane:SimBrief is unavailable right now (HTTP 502), try again later", 1},
        {"status with control characters", 500, "{\"status\":\"Down\nfor\x1b[2Jmaintenance\"}", nullptr,
         "Vorlane:Down for [2Jmaintenance", 1},
        {"status with JSON escapes", 500,
         R"({"fetch":{"status":"Error: \"OFP\" server down until 12\/14 \u2013 try later\nThanks \u0041"}})", nullptr,
         "Vorlane:Error: \"OFP\" server down until 12/14 ? try later Thanks A", 1},
    };
    const std::string before = formDigest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        const std::size_t asked = server_.requests().size();
        service_.setReply(c.status, c.body);
        if (c.arrange) c.arrange();
        clickFetch();
        server_.holdAnswers(false);
        server_.setOmitLength(false);
        service_.setAnnouncedLength(-1);
        simbriefRequestTimeLimitMs = 15000;
        setenv(kSimBriefBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kSimBriefCaFileEnv, server_.caFile().c_str(), 1);
        EXPECT_EQ(server_.requests().size() - asked, c.requests);
        EXPECT_EQ(notices, (std::vector<std::string>{kFetching, c.notice}));
        EXPECT_EQ(formDigest(), before);
        EXPECT_EQ(logCount("SimBrief fetch completed successfully"), 0);
    }
    EXPECT_EQ(logCount("SimBrief: HTTP 0, curl result=28, response size=0"), 1) << "curl's own time-out";
}

TEST_F(SimBriefImportTest, AReplyWithoutTheAirportMarkersFillsWhatTheWholeBodyGives) {
    startWithPilotId();
    service_.setReply(200, fixture("no-markers.json"));
    clickFetch();
    const FileFlightPlanFields& f = fileFlightPlanFields;
    EXPECT_EQ(field(f.departure), "KSEA");
    EXPECT_EQ(field(f.arrival), "KBFI") << "no destination part: the arrival stays";
    EXPECT_FALSE(highlighted(f.arrival));
    EXPECT_EQ(field(f.route), "SUMMA HELNS BTG");
    EXPECT_EQ(field(f.flightLevel), "350");
    EXPECT_EQ(field(f.transitionDep), "5000");
    EXPECT_EQ(field(f.transitionArr), "6000");
    EXPECT_FALSE(highlighted(f.transitionDep));
    EXPECT_EQ(notices, (std::vector<std::string>{
                           kFetching,
                           "Vorlane:SimBrief plan incomplete (no destination), check the form: DAL1234 | FL350 | "
                           "SUMMA HELNS BTG"}));
}

// Without a pilot ID the button asks for one: an ID with a letter or none is refused and
// not saved; a numeric one is saved and the plan fetched at once. Cancel closes the prompt.
TEST_F(SimBriefImportTest, WithoutAPilotIdThePromptAsksForANumericOneAndSavesIt) {
    startAtGate("");
    clickFetch();
    EXPECT_TRUE(server_.requests().empty());
    ASSERT_TRUE(muiSimbriefIDWin.isOpen);
    EXPECT_STREQ(muiSimbriefIDWin.title, "Vorlane - SimBrief");
    xpsim::runFrame();
    EXPECT_NE(drawn("SimBrief Pilot ID not configured."), nullptr);
    EXPECT_EQ(XPLMIsWindowInFront(muiSimbriefIDWin.windowId), 1) << "in front of the form that opened it";

    struct Refused {
        const char* typed;
        const char* notice;
    };
    for (const Refused& r : {Refused{"12a4", "Vorlane:SimBrief Pilot ID must be numeric"},
                             Refused{"-123", "Vorlane:SimBrief Pilot ID must be numeric"},
                             Refused{"", "Vorlane:SimBrief ID cannot be empty"}}) {
        SCOPED_TRACE(r.typed);
        notices.clear();
        typeIntoPrompt(r.typed);
        ASSERT_TRUE(click("Fetch"));
        xpsim::runFrame();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], r.notice);
        EXPECT_STREQ(simbriefPilotID, "");
        EXPECT_EQ(savedPilotId(), "");
        EXPECT_TRUE(muiSimbriefIDWin.isOpen);
        EXPECT_TRUE(server_.requests().empty());
    }

    ASSERT_TRUE(click("Cancel"));
    xpsim::runFrame();
    EXPECT_FALSE(muiSimbriefIDWin.isOpen);
    EXPECT_TRUE(server_.requests().empty());

    clickFetch();
    ASSERT_TRUE(muiSimbriefIDWin.isOpen);
    xpsim::runFrame();
    typeIntoPrompt("654321");
    ASSERT_TRUE(click("Fetch"));
    awaitReply();
    EXPECT_FALSE(muiSimbriefIDWin.isOpen);
    EXPECT_STREQ(simbriefPilotID, "654321");
    EXPECT_EQ(savedPilotId(), "654321");
    EXPECT_EQ(queries(), std::vector<std::string>{"username=654321&json=1"});
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
}

// A reply whose texts carry a line feed (here one that would start a settings line) or a
// NUL: the form gets them as blanks, and settings.ini keeps one line a key after the form's
// close box writes the route back.
TEST_F(SimBriefImportTest, LineFeedsAndNulsInTheReplyNeverReachTheSettingsFile) {
    startWithPilotId();
    std::string body = testsupport::readFile(kWholePlan);
    const std::string route = "\"route\":\"SUMMA HELNS BTG\"";
    body.replace(body.find(route), route.size(), "\"route\":\"SUMMA\n[SimBrief]\nsimbriefPilotID=666\nBTG\"");
    const std::string number = "\"flight_number\":\"1234\"";
    body.replace(body.find(number), number.size(), std::string("\"flight_number\":\"12") + '\0' + "34\"");
    service_.setReply(200, body);
    clickFetch();
    const FileFlightPlanFields& f = fileFlightPlanFields;
    EXPECT_EQ(field(f.route), "SUMMA [SimBrief] simbriefPilotID=666 BTG");
    EXPECT_EQ(field(f.flightNumber), "12 34");

    dialogIsOpen = 0;
    muiFileFlightPlanWin.onClose(&muiFileFlightPlanWin);
    Settings_FinishWrites();
    const std::string ini = testsupport::readFile(settingsPath());
    EXPECT_NE(ini.find("route=SUMMA [SimBrief] simbriefPilotID=666 BTG\n"), std::string::npos) << ini;
    EXPECT_EQ(savedPilotId(), "123456");
    readSettings();
    EXPECT_STREQ(simbriefPilotID, "123456");
    EXPECT_EQ(pilotObj.pianoDiVolo, "SUMMA [SimBrief] simbriefPilotID=666 BTG");
}

// The service holds its answer: the click hands the request over and returns, and the
// frames after it run while the answer is awaited, the form as it was and no notice. A
// second click meanwhile sends nothing more. When the answer comes, the next frame fills
// the form.
TEST_F(SimBriefImportTest, TheClickAndTheFramesGoOnWhileTheServiceIsSlow) {
    startWithPilotId();
    server_.holdAnswers(true);
    const std::string before = formDigest();
    ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
    EXPECT_TRUE(SimBrief_FetchInFlight());
    awaitRequests(1);
    xpsim::runFrames(5);
    EXPECT_EQ(notices, std::vector<std::string>{kFetching}) << "the wait is shown, nothing else";
    EXPECT_EQ(formDigest(), before);
    EXPECT_TRUE(SimBrief_FetchInFlight());

    ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
    xpsim::runFrames(2);
    EXPECT_EQ(logCount("SimBrief fetch already in progress"), 1);
    EXPECT_EQ(logCount("SimBrief fetch started"), 1);

    server_.holdAnswers(false);
    awaitReply();
    EXPECT_EQ(server_.requests().size(), 1u) << "one request for the two clicks";
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
    EXPECT_TRUE(highlighted(fileFlightPlanFields.arrival));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].rfind("Vorlane:SimBrief fetched: DAL1234 | KSEA -> KPDX", 0), 0u) << notices[1];

    // Done: the next click asks again.
    clickFetch();
    EXPECT_EQ(server_.requests().size(), 2u);
}

// A reply that comes after its form was closed (the close box, a flight reset) fills
// nothing and shows no notice, neither in the closed form nor in the one opened after it;
// a click in the new form while the old request still runs waits for that one and takes
// its reply.
TEST_F(SimBriefImportTest, AReplyForAFormClosedMeanwhileIsDropped) {
    startWithPilotId();
    struct Case {
        const char* what;
        void (*close)();
    };
    const Case cases[] = {
        {"close box",
         [] {
             // The close box hides the window; the plugin's next frame releases it.
             XPLMSetWindowIsVisible(muiFileFlightPlanWin.windowId, 0);
             xpsim::runFrame();
         }},
        {"flight reset", [] { System_ResetPlugin(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        const int dropped = logCount("SimBrief reply dropped: the File Flight Plan form it was fetched for is closed");
        const std::size_t asked = server_.requests().size();
        server_.holdAnswers(true);
        ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
        awaitRequests(asked + 1);
        c.close();
        ASSERT_FALSE(muiFileFlightPlanWin.isOpen);
        CreateFileFlightPlanModern();
        xpsim::runFrame();
        const std::string reopened = formDigest();
        server_.holdAnswers(false);
        awaitReply();
        EXPECT_EQ(logCount("SimBrief reply dropped: the File Flight Plan form it was fetched for is closed"),
                  dropped + 1);
        EXPECT_EQ(notices, (std::vector<std::string>{
                               kFetching, "Vorlane:SimBrief fetch ended: the File Flight Plan form was closed"}))
            << "the wait's notice does not stand on";
        EXPECT_EQ(formDigest(), reopened);
        EXPECT_FALSE(highlighted(fileFlightPlanFields.arrival));
    }

    // The new form's click while the old request is out: no second request, and the reply
    // fills the new form.
    notices.clear();
    const std::size_t asked = server_.requests().size();
    server_.holdAnswers(true);
    ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
    awaitRequests(asked + 1);
    CreateFileFlightPlanModern();
    xpsim::runFrame();
    ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
    server_.holdAnswers(false);
    awaitReply();
    EXPECT_EQ(server_.requests().size(), asked + 1);
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
    ASSERT_EQ(notices.size(), 2u);
}

// The plugin stopped while a request is out: the worker's transfer is cut short and
// nothing is filled later; a fetch after the restart goes out again.
TEST_F(SimBriefImportTest, StoppingTheWorkersDropsTheRequestInFlight) {
    startWithPilotId();
    server_.holdAnswers(true);
    ASSERT_TRUE(click("Fetch Flight plan from SimBrief"));
    awaitRequests(1);
    BackgroundJobs_StopAll();
    EXPECT_FALSE(SimBrief_FetchInFlight());
    server_.holdAnswers(false);
    xpsim::runFrames(2);
    EXPECT_EQ(notices, std::vector<std::string>{kFetching}) << "nothing after the stop";
    clickFetch();
    EXPECT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(field(fileFlightPlanFields.arrival), "KPDX");
}

}  // namespace

}  // namespace file_SimBriefImportTest
