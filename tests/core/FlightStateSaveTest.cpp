// Saving a flight into a slot: every section and key in its order and format, the summary,
// the radio-log filter, the slots kept beside it, text that cannot break the file, and a
// write that fails leaving the old file whole, under the simulated host.
#include "FreshFlight.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "XPLMProcessing.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateSave.h"
#include "windows/RunwayDialogs.h"

namespace file_FlightStateSaveTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;

// The keys of a slot, section by section in their order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& slotLayout() {
    // Built once on the first call, so the returned reference stays valid until the program ends.
    // Both levels are vectors because the order test compares positions, not just names. The
    // runway, flight plan, backup and radio log sections are not listed here: their keys repeat or
    // depend on how many entries there are, so that test appends them itself.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> layout = {
        {"Meta",
         {"version", "timestamp", "customName", "depICAO", "arrICAO", "arrFullName", "depFullName", "flightPhase",
          "nomeVolo", "summary"}},
        {"Position",
         {"lat", "lon", "alt", "agl", "heading", "speed", "trueAirSpeed", "vSpeed", "kias", "onGround",
          "magneticVariation", "roll", "groundTrack", "actualNick", "elevationMeters"}},
        {"FlightData",
         {"plannedFL", "clearedFL", "actualFlightPlanIndex", "tdDistance", "arrAirportHeightFt",
          "temperatureErrorMeters", "distanzaDestinazioneTotale", "distanzaDestinazioneLinear", "pianoDiVolo",
          "vfrFlight", "ostacoloMassimoFt", "needPushBack", "parteDaGate", "orarioDiDecollo", "massimaVelRaggiunta",
          "LatDestino", "LonDestino", "vertDiff"}},
        {"Clearances",
         {"isIFRCleared", "isIFRRequested", "isFPFiled", "isPBApproved", "isPushedBack", "isEngStartApproved",
          "isTaxiingApproved", "clearedToTakeOff", "clearedToLand", "clearanceRequestedOnGround", "squawk",
          "departureRunway", "clearedSID", "isRadioBusy"}},
        {"Frequencies",
         {"actualFrequency", "actualFrequencyName", "nextFrequencyName", "handOffTo", "frequenzaObiettivo",
          "frequenzaObiettivoHandoffOnly", "frequenzaCenter", "frequenzaCenterIsfake", "nomeFreqCenter",
          "centerCandidateFreq", "centerCandidateName", "centerCandidateConfirmCount"}},
        {"Navigation",
         {"flightPhase",
          "arrivalState",
          "vNavActivated",
          "todReached",
          "faseDiscesa",
          "altezzaDiscesaFeet",
          "headingTarget",
          "headingToTarget",
          "headingError",
          "destraSinistra",
          "nameOfTarget",
          "isOnHoldingPoint",
          "waypointTerminati",
          "isInHolding",
          "holdingHeading",
          "holdingUntil",
          "wasAtManualFL",
          "lastDistanceToActWP",
          "distanzaMinimaWaypoint",
          "ultimaAnnuncioNuovoFix",
          "siAllontanaDalFix",
          "switchToNextPoint",
          "switchToNextPointFromUser",
          "ultimaVoltaInDirContraria",
          "ultimaVoltaInCourse",
          "prossimoFixTrigged",
          "controllaAltitudine",
          "primoHeadingAnnunciato",
          "annuncioVirata",
          "approachAnnunciato",
          "nuovaAltitudineAnnunciata",
          "autopilotaAttivo"}},
        {"ATCState",
         {"HandoffTorreComunicato",
          "targetAirportTowerInitialCallDone",
          "targetAirportApproachInitialCallDone",
          "informazioniDiAtterraggioComunicate",
          "informazioniDiAtterraggioComunicateOnDescent",
          "cicloMissed",
          "cicloFrequenzaCenter",
          "landedNotified",
          "actualLandingRunwayDetected",
          "landedOnWrongRunway",
          "clearedRunwayName",
          "towerVacateMessageSent",
          "targetRunwayVacated",
          "serviceTerminated",
          "ifrCancelled",
          "arrivalParkingMapDone",
          "finalParkingName",
          "engineRunning",
          "ilsPathCreated",
          "ilsAltitudeReached",
          "QuotaIntercILSAnnunciata",
          "emergencyDeclared",
          "pendingILSFlash",
          "destroyMissedApproach",
          "distruggereFinestraTower",
          "startedOnRunway",
          "unauthorizedTakeoffDetected",
          "isAcfLinedUp",
          "isRunwayChange",
          "lastAnnouncedTargetAlt",
          "belowAbove",
          "currentCrossingIndex",
          "preferedDepRwyID",
          "preferedArrRwyID"}},
        {"Globals",
         {"flightStatsIsActive", "pluginEnabled", "manualParkingSelection", "manualRunwaySelection", "lookForSID",
          "lookForSTAR", "manualChooseSTAR", "isDeparting"}},
        {"SIDSTAR",
         {"sidSelezionata", "starSelezionata", "sidFiled", "starFiled", "selectedSID", "selectedSTAR",
          "numeroDiSidTrovate", "numeroDiStarTrovate", "realSTARS", "sidName", "starName"}},
        {"Descent",
         {"category", "todDistanceNm", "todAltitudeFt", "targetAltitudeFt", "approachAltitudeFt", "savedCruiseAlt",
          "distRemainingNm", "effectiveDescentRate", "terrainMaxAheadFt", "terrainSafeAltitudeFt",
          "terrainIsMountainous", "windComponentKt"}},
        {"WeatherDeviation",
         {"advisoryGiven", "choicePending", "deviating", "resumeQueued", "resumed", "wxFixIndex", "rejoinIndex",
          "deviationSide", "advisoryCount", "wxFixName", "rejoinFixName", "cellLat", "cellLon", "deviationPointLat",
          "deviationPointLon", "rejoinLat", "rejoinLon", "cellDistanceNm", "cellBearing", "cellRadiusNm",
          "cellSeverity", "quietSeconds"}},
    };
    return layout;
}

// Shared by the three runway sections, which hold the same keys in the same order.
const std::vector<std::string> kRunwayKeys = {"id",       "name",         "lat",         "lon",
                                              "heightft", "orderID",      "landingType", "thresholdMeters",
                                              "heading",  "ilsFrequency", "ilsCourse"};
// Suffixes only: the key in the file is wp_, the entry's index and one of these, such as
// wp_0_restT.
const std::vector<std::string> kEntryKeys = {"name",  "lat", "lon",  "order", "fl",  "flSrc", "rest",
                                             "restT", "spd", "spdT", "flags", "nav", "forced"};

// "[section] key" of every key line, and each section header in order, as written.
std::vector<std::string> keyLines(const std::string& text) {
    // The result keeps file order and any duplicates, so a key written twice or in the wrong place
    // shows up when the list is compared.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        // Passes over blank lines and the ';' line that opens a slot's text.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Drops the two brackets: "[Meta]" has 6 characters, so substr(1, 4) gives "Meta". The
            // name only prefixes the keys that follow, so a section without keys adds nothing to
            // the result.
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Cuts at the first '=', so a value may hold more of them. A line with no '=' is kept
        // whole, and would then appear as an unexpected entry instead of vanishing.
        out.push_back("[" + section + "] " + line.substr(0, line.find('=')));
    }
    return out;
}

// Gives each test a fresh flight, an existing save folder and a fixed time zone and time locale,
// so that the dates in summaries come out the same on every machine. The static helpers read back
// what a save leaves behind: the file's bytes and the message on screen.
class FlightStateSaveTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        // A slot file needs its folder to exist. The call does nothing if the folder is already
        // there.
        fs::create_directories(folder());
        // Copied into a string before setenv below, which may invalidate the pointer getenv
        // returned. The null check is needed because a std::string cannot be built from a null
        // pointer.
        savedTz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
        hadTz_ = std::getenv("TZ") != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // Keeps month names in English, as the expected "03 Mar" needs.
        std::setlocale(LC_TIME, "C");
    }
    // Puts the time zone back as it was, and calls tzset again because the C library keeps its own
    // copy of the zone. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        if (hadTz_)
            ::setenv("TZ", savedTz_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        FreshFlightTest::TearDown();
    }

    static std::string folder() { return fs::path(FlightState_FilePath()).parent_path().string(); }
    // The whole file as it is on disk, for checks that a refused or failed save changed nothing.
    static std::string fileBytes() { return testsupport::readFile(FlightState_FilePath()); }
    // The text last put on screen. Tests that expect silence, or a new message, first empty it by
    // writing a zero to its first byte.
    static std::string flash() { return hudOSD.message; }

    static FlightStateIni savedSlot(int slot) {
        FlightStateSlots slots = FlightState_ReadSlots();
        return FlightState_ParseIni(slots[slot]);
    }

    // Builds a radio-log line. With both flags left false it is an ordinary line, which a slot
    // keeps; setting either one makes a line that the filter drops. The colours are exact in
    // binary, so 0.25 is written as 0.250000 with no rounding.
    static DialogueEntry line(const std::string& text, bool action = false, bool readback = false) {
        DialogueEntry e{};
        e.r = 0.25f;
        e.g = 0.5f;
        e.b = 0.75f;
        e.prefLen = 9;
        e.text = text;
        e.isActionEntry = action;
        e.hasReadbackButtons = readback;
        return e;
    }

    // 3 March 2026, 14:05 UTC.
    static constexpr std::time_t kMarch3 = 1772546700;

    std::string savedTz_;
    // Tells an unset TZ from one set to an empty string, which savedTz_ alone cannot do.
    bool hadTz_ = false;
};

// A flight with a value in every kind, saved and parsed back key by key.
TEST_F(FlightStateSaveTest, EverySectionAndKeyIsWrittenInOrderWithItsFormat) {
    pilot& p = pilotObj;
    p.depICAO = "LIRF";
    p.arrICAO = "EGLL";
    p.arrFullName = "London Heathrow";
    std::snprintf(p.depFullName, sizeof p.depFullName, "%s", "Roma Fiumicino");
    std::snprintf(p.nomeVolo, sizeof p.nomeVolo, "%s", "AZA204");
    // Written as its number, 2, and under two sections: Meta and Navigation both have a
    // flightPhase key.
    p.flightPhase = FlightPhase::Enroute;
    // Ten decimals, as many as the file keeps for this field, so the last digit must survive. The
    // longitude below has only seven and comes back padded, as -12.2388888000.
    p.lat = 41.8002778123;
    p.lon = -12.2388888;
    // Written with six decimals, unlike the coordinates above. The value is exact as a float, so
    // 35012.500000 is expected.
    p.alt = 35012.5f;
    p.onGround = 0;
    p.plannedFL = 350;  // a flight level, as filed
    p.clearedFL = 24000;
    p.pianoDiVolo = "TAQ UL50 ELB";
    p.vfrFlight = true;
    p.squawk = 4721;
    std::snprintf(p.departureRunway, sizeof p.departureRunway, "%s", "16R");
    p.actualFrequency = 127275.0;
    std::snprintf(p.centerCandidateName, sizeof p.centerCandidateName, "%s", "ROMA CONTROL");
    p.currentCrossingIndex = -1;
    p.engineRunning = 1;
    p.category = 3;
    p.todDistanceNm = 123.4567891234;
    p.terrainIsMountainous = true;
    // Two procedures, so that index 1 below must pick the second and give sidName "TAQ5A". The -1
    // for the arrival selects nothing, and starName is then empty.
    p.sids = {{"RIRE6A", "RIRE6A", 0, 0, false}, {"TAQ5A", "TAQ5A", 0, 0, true}};
    p.selectedSID = 1;
    p.selectedSTAR = -1;
    p.RunwayDeparture.id = 7;
    std::snprintf(p.RunwayDeparture.name, sizeof p.RunwayDeparture.name, "%s", "16R");
    p.RunwayDeparture.heading = 163.5f;
    // The two type characters are saved as numbers: 'B' as 66 and '-' as 45. The latitude is a
    // float, and the float nearest to 42.1 prints with six decimals as 42.099998, which is the
    // text expected below.
    p.AddToFlightPlan(42.1f, 11.8f, "TAQ", 1, 3, 120, 9000, 'B', 250, '-');
    p.FlightPlan[0].forced = true;
    p.FlightPlan[0].flags = 5;
    // A byte above 127 tests the sign: 0xE9 is 233, and as a signed char 233 - 256 = -23, the text
    // expected for wp_1_restT.
    p.AddToFlightPlan(43.0f, 10.9f, "ELB", 2, 11, 350, 0, static_cast<char>(0xE9), 0, 0);
    // Set to 1 like the three below, yet expected in the file as "true" while they are expected as
    // "1": the format belongs to the key, not to the value.
    arrivalParkingMapDone = 1;
    pluginEnabled = 1;
    lookForSID = 1;
    isDeparting = 1;
    outputDialogues = {line("12:00 ATC: climb flight level 240")};
    // The simulator's elevation (metres above mean sea level), beside the altitude the
    // plugin flies by; a deviation around weather under way.
    DataRefs_FindRemaining(12000);
    // The elevation comes from the simulator, not from the pilot object, so the aircraft must be
    // placed before the slot text is built. 10668.25 is returned as 10668.2500000000, apart from
    // the altitude of 35012.5 set above.
    xpsim::placeAircraft(41.8, 12.2, 0.0, 10668.25, false);
    p.weatherDeviation.advisoryGiven = p.weatherDeviation.deviating = true;
    p.weatherDeviation.wxFixIndex = 1;
    std::snprintf(p.weatherDeviation.wxFixName, sizeof p.weatherDeviation.wxFixName, "%s", "WX03");
    p.weatherDeviation.rejoinLat = 43.0;
    // A moment on the simulator's clock, but saved as the time left: (now + 600) - now gives
    // quietSeconds 600.000000. The clock must not advance between this line and the build below.
    p.weatherDeviation.quietUntil = XPLMGetElapsedTime() + 600.0f;

    const std::string text = FlightState_BuildSlotText("Morning test", kMarch3);
    // rfind with position 0 matches only at the very start, so this is a "begins with" test. The
    // escaped bytes are the UTF-8 form of a long dash.
    EXPECT_EQ(text.rfind("; FlightState checkpoint \xE2\x80\x94 generated 1772546700\n\n[Meta]\n", 0), 0u) << text;

    // The full list of keys, put together in the order the file must have: the fixed sections, the
    // runways, the flight plan, its backup and the radio log.
    std::vector<std::string> expected;
    for (const auto& section : slotLayout())
        for (const std::string& key : section.second) expected.push_back("[" + section.first + "] " + key);
    for (const char* runway : {"RunwayDeparture", "RunwayArrival", "RunwayParking"})
        for (const std::string& key : kRunwayKeys) expected.push_back(std::string("[") + runway + "] " + key);
    // In the flight plan the count comes before the entries; in the radio log further down it
    // comes after them. The order is part of the format.
    expected.push_back("[FlightPlan] count");
    for (int i = 0; i < 2; ++i)
        for (const std::string& key : kEntryKeys)
            expected.push_back("[FlightPlan] wp_" + std::to_string(i) + "_" + key);
    // The flight has no backup plan, so the section is still written but holds only its count.
    expected.push_back("[FlightPlanBackup] count");
    for (const char* key : {"text", "r", "g", "b", "prefLen"})
        expected.push_back(std::string("[RadioLog] rl_0_") + key);
    expected.push_back("[RadioLog] count");
    // Comparing whole lists catches a key that is missing, extra, repeated or moved. The values
    // are checked separately below.
    EXPECT_EQ(keyLines(text), expected);

    const FlightStateIni ini = FlightState_ParseIni(text);
    struct Value {
        const char* section;
        const char* key;
        const char* text;
    };
    // Expected text, compared as strings so that the number of decimals and the choice between
    // true/false and 1/0 are checked too. Some keys, such as distanzaDestinazioneTotale with -1,
    // were not set above and show what a fresh flight holds.
    const std::vector<Value> values = {
        {"Meta", "version", "1"},
        {"Meta", "timestamp", "1772546700"},
        {"Meta", "customName", "Morning test"},
        {"Meta", "depFullName", "Roma Fiumicino"},
        {"Meta", "flightPhase", "2"},
        {"Meta", "nomeVolo", "AZA204"},
        {"Position", "lat", "41.8002778123"},
        {"Position", "lon", "-12.2388888000"},
        {"Position", "alt", "35012.500000"},
        {"Position", "onGround", "0"},
        {"Position", "elevationMeters", "10668.2500000000"},
        {"FlightData", "plannedFL", "350"},
        {"FlightData", "distanzaDestinazioneTotale", "-1"},
        {"FlightData", "pianoDiVolo", "TAQ UL50 ELB"},
        {"FlightData", "vfrFlight", "true"},
        {"Clearances", "squawk", "4721"},
        {"Clearances", "departureRunway", "16R"},
        {"Clearances", "isRadioBusy", "0"},
        {"Frequencies", "actualFrequency", "127275.0000000000"},
        {"Frequencies", "frequenzaCenterIsfake", "false"},
        {"Frequencies", "centerCandidateName", "ROMA CONTROL"},
        {"Navigation", "flightPhase", "2"},
        {"ATCState", "arrivalParkingMapDone", "true"},
        {"ATCState", "engineRunning", "1"},
        {"ATCState", "currentCrossingIndex", "-1"},
        {"Globals", "pluginEnabled", "1"},
        {"Globals", "lookForSID", "1"},
        {"Globals", "isDeparting", "1"},
        {"SIDSTAR", "selectedSID", "1"},
        {"SIDSTAR", "selectedSTAR", "-1"},
        {"SIDSTAR", "sidName", "TAQ5A"},
        {"SIDSTAR", "starName", ""},
        {"Descent", "category", "3"},
        {"Descent", "todDistanceNm", "123.4567891234"},
        {"Descent", "terrainIsMountainous", "true"},
        {"RunwayDeparture", "id", "7"},
        {"RunwayDeparture", "name", "16R"},
        {"RunwayDeparture", "heading", "163.500000"},
        {"RunwayArrival", "name", ""},
        {"FlightPlan", "count", "2"},
        {"FlightPlan", "wp_0_name", "TAQ"},
        {"FlightPlan", "wp_0_lat", "42.099998"},
        {"FlightPlan", "wp_0_order", "1"},
        {"FlightPlan", "wp_0_fl", "120"},
        {"FlightPlan", "wp_0_rest", "9000"},
        {"FlightPlan", "wp_0_restT", "66"},
        {"FlightPlan", "wp_0_spd", "250"},
        {"FlightPlan", "wp_0_spdT", "45"},
        {"FlightPlan", "wp_0_flags", "5"},
        {"FlightPlan", "wp_0_nav", "3"},
        {"FlightPlan", "wp_0_forced", "true"},
        {"FlightPlan", "wp_1_restT", "-23"},
        {"FlightPlan", "wp_1_spdT", "0"},
        {"FlightPlan", "wp_1_forced", "false"},
        {"WeatherDeviation", "advisoryGiven", "true"},
        {"WeatherDeviation", "deviating", "true"},
        {"WeatherDeviation", "resumeQueued", "false"},
        {"WeatherDeviation", "wxFixIndex", "1"},
        {"WeatherDeviation", "rejoinIndex", "-1"},
        {"WeatherDeviation", "wxFixName", "WX03"},
        {"WeatherDeviation", "rejoinLat", "43.0000000000"},
        {"WeatherDeviation", "cellRadiusNm", "8.000000"},
        {"WeatherDeviation", "quietSeconds", "600.000000"},
        {"FlightPlanBackup", "count", "0"},
        {"RadioLog", "rl_0_text", "12:00 ATC: climb flight level 240"},
        {"RadioLog", "rl_0_r", "0.250000"},
        {"RadioLog", "rl_0_prefLen", "9"},
        {"RadioLog", "count", "1"},
    };
    for (const Value& v : values)
        EXPECT_EQ(FlightState_GetString(ini, v.section, v.key), v.text) << "[" << v.section << "] " << v.key;
    // The escaped bytes are an arrow and a middle dot in UTF-8. The time reads 14:05 because SetUp
    // fixed the zone to UTC.
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "summary"),
              "LIRF \xE2\x86\x92 EGLL \xC2\xB7 FL350 Enroute \xC2\xB7 03 Mar 14:05");
}

// Goes through the route part of the summary: both airports, only one of them, then the callsign,
// and "Snapshot" when there is nothing else. The callsign counts only when both airports are
// empty: the second case has one, yet starts with LIRF. A missing departure shows as "?", a
// missing arrival is left out along with its arrow.
TEST_F(FlightStateSaveTest, TheSummaryFallsBackAsItsRouteAndPhaseAllow) {
    struct Case {
        const char* dep;
        const char* arr;
        const char* callsign;
        int phase;
        const char* summary;
    };
    const std::vector<Case> cases = {
        {"LIRF", "EGLL", "", 2, "LIRF \xE2\x86\x92 EGLL \xC2\xB7 FL350 Enroute \xC2\xB7 03 Mar 14:05"},
        {"LIRF", "", "AZA204", 0, "LIRF \xC2\xB7 FL350 Departure \xC2\xB7 03 Mar 14:05"},
        {"", "EGLL", "AZA204", 5, "? \xE2\x86\x92 EGLL \xC2\xB7 FL350 Arrival \xC2\xB7 03 Mar 14:05"},
        {"", "", "AZA204", 4, "AZA204 \xC2\xB7 FL350 Landing \xC2\xB7 03 Mar 14:05"},
        {"", "", "", 7, "Snapshot \xC2\xB7 FL350 ? \xC2\xB7 03 Mar 14:05"},
    };
    pilotObj.plannedFL = 350;
    for (const Case& c : cases) {
        // Names the failing case in the report, since all of them share one check.
        SCOPED_TRACE(c.summary);
        // The pilot object is shared by all cases, so each pass sets every field that varies,
        // including the empty ones; otherwise a callsign from an earlier case would linger.
        pilotObj.depICAO = c.dep;
        pilotObj.arrICAO = c.arr;
        pilotObj.SetPilotName(c.callsign);
        // The last case uses 7, which has no phase name, and expects "?" in its place.
        pilotObj.flightPhase = static_cast<FlightPhase>(c.phase);
        EXPECT_EQ(FlightState_Summary(kMarch3), c.summary);
    }
}

// Which radio-log lines a slot keeps, a name cut to 40 bytes, the procedure names of
// indices outside their lists and an empty plan.
TEST_F(FlightStateSaveTest, TheSlotKeepsOnlyWhatItShould) {
    // Of these five only the third and fifth are kept: the first is an action entry, the second
    // has readback buttons, and the bare "x" is dropped as well. The kept ones are numbered afresh
    // from 0, so they become rl_0 and rl_1.
    outputDialogues = {line("12:00 Request taxi", true), line("12:01 ATC: taxi via A", false, true),
                       line("12:02 ATC: hello"), line("x"), line("12:03 You: hi")};
    pilotObj.sids = {{"ONE1A", "", 0, 0, false}};
    // The list has one entry, so 0 is its only valid index. The name must come out empty, while
    // the index itself is still saved as 1.
    pilotObj.selectedSID = 1;  // past the list
    pilotObj.selectedSTAR = -1;
    const std::string longName = "A name of forty-five characters, to be cut!!!";  // 45 bytes
    // Guards the test's own data: the cut to 40 bytes proves something only if the name is longer
    // than that.
    ASSERT_EQ(longName.size(), 45u);
    const FlightStateIni ini = FlightState_ParseIni(FlightState_BuildSlotText(longName.c_str(), kMarch3));

    EXPECT_EQ(FlightState_GetString(ini, "Meta", "customName"), longName.substr(0, 40));
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "rl_0_text"), "12:02 ATC: hello");
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "rl_1_text"), "12:03 You: hi");
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "count"), "2");
    EXPECT_EQ(ini.at("RadioLog").size(), 11u) << "two lines of five keys and the count";
    EXPECT_EQ(FlightState_GetString(ini, "SIDSTAR", "sidName"), "");
    EXPECT_EQ(FlightState_GetString(ini, "SIDSTAR", "selectedSID"), "1");
    EXPECT_EQ(FlightState_GetString(ini, "SIDSTAR", "starName"), "");
    // Compares the whole section, so any leftover wp_ key would fail the test, not just a wrong
    // count.
    EXPECT_EQ(ini.at("FlightPlan"), (std::map<std::string, std::string>{{"count", "0"}}));

    // A name cut inside a multi-byte character keeps the whole characters before it.
    const std::string accented = std::string(39, 'e') + "\xC3\xA9" + "tail";
    // 39 letters and a two-byte character make 41 bytes, so a plain cut at 40 would leave half a
    // character. The whole character is dropped instead, giving 39 bytes.
    const FlightStateIni cut = FlightState_ParseIni(FlightState_BuildSlotText(accented.c_str(), kMarch3));
    EXPECT_EQ(FlightState_GetString(cut, "Meta", "customName"), std::string(39, 'e'));

    outputDialogues.clear();
    // A null name is accepted and saved as an empty one.
    const FlightStateIni empty = FlightState_ParseIni(FlightState_BuildSlotText(nullptr, kMarch3));
    EXPECT_EQ(empty.at("RadioLog"), (std::map<std::string, std::string>{{"count", "0"}}));
    EXPECT_EQ(FlightState_GetString(empty, "Meta", "customName"), "");
}

// A save keeps the other slots, replaces its own, says so; slot 10 does nothing.
TEST_F(FlightStateSaveTest, ASaveReplacesItsSlotAndKeepsTheOthers) {
    // The slots hold plain text with no sections, so they come back unchanged only if a save
    // copies them as they are. Slot 12 lies beyond the numbers FlightState_Save accepts, but must
    // be kept too.
    ASSERT_TRUE(FlightState_WriteSlots({{3, "keep=3\n"}, {12, "hand=12\n"}, {1, "old=1\n"}}));
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    pilotObj.plannedFL = 120;
    FlightState_Save(1, "");
    FlightStateSlots slots = FlightState_ReadSlots();
    EXPECT_EQ(slots[3], "keep=3\n");
    EXPECT_EQ(slots[12], "hand=12\n");
    EXPECT_EQ(FlightState_GetString(FlightState_ParseIni(slots[1]), "Meta", "depICAO"), "KSEA");
    // The message uses a shorter form than the saved summary, with neither middle dots nor a date.
    // "Departure" is the phase of a fresh flight, which this test leaves alone.
    EXPECT_EQ(flash(), "Vorlane:State saved to slot 1 (KSEA \xE2\x86\x92 KPDX FL120 Departure)");

    const std::string before = fileBytes();
    // Clears the message of the save above, so an empty text afterwards proves that the two
    // refused saves said nothing.
    hudOSD.message[0] = '\0';
    // One number too high and one below zero: both must leave the file and the screen untouched.
    FlightState_Save(10, "ten");
    FlightState_Save(-1, "minus");
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(flash(), "");
}

// Text the flight holds (a language model may have written a radio line) cannot start a
// line of its own: a line holding a marker stays one value, and the slot it names stays.
TEST_F(FlightStateSaveTest, ATextValueNeverBreaksItsLine) {
    ASSERT_TRUE(FlightState_WriteSlots({{3, "[Meta]\nversion=1\ncustomName=Third\n"}}));
    // The line breaks are the point: if they reached the file, the marker would stand on a line of
    // its own and read as the start of slot 3, with a false name under it.
    outputDialogues = {line("12:00 ATC: roger\n===SLOT_3===\n[Meta]\ncustomName=Injected")};
    pilotObj.nameOfTarget = "TAQ\r\n[Globals]";
    FlightState_Save(1, "tab\there");

    FlightStateSlots slots = FlightState_ReadSlots();
    ASSERT_EQ(slots.size(), 2u);
    // The real slot 3 must still have its own text, not the one named inside the radio line.
    EXPECT_EQ(slots[3], "[Meta]\nversion=1\ncustomName=Third\n");
    const FlightStateIni ini = FlightState_ParseIni(slots[1]);
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "rl_0_text"),
              "12:00 ATC: roger ===SLOT_3=== [Meta] customName=Injected");
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "count"), "1");
    // The carriage return and the line feed each become one space, hence two spaces before the
    // bracket.
    EXPECT_EQ(FlightState_GetString(ini, "Navigation", "nameOfTarget"), "TAQ  [Globals]");
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "customName"), "tab here");
    EXPECT_EQ(ini.count("Globals"), 1u);
    // The eight keys that slotLayout lists for Globals: the header inside nameOfTarget added
    // nothing to the section.
    EXPECT_EQ(ini.at("Globals").size(), 8u);
}

// A write that cannot be done keeps the old file byte for byte and says the save failed.
TEST_F(FlightStateSaveTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    // One way to make a write fail. If arrange returns false the loop moves on without calling
    // undo, so it must not leave anything changed in that case.
    struct Case {
        const char* name;
        std::function<bool()> arrange;  // false: the case cannot be made here
        std::function<void()> undo;
    };
    const std::string path = FlightState_FilePath();
    // Read before any case lowers the limit, and captured by reference in the first undo, so it
    // has to outlive the list of cases.
    struct rlimit savedLimit {};
    ::getrlimit(RLIMIT_FSIZE, &savedLimit);
    const std::vector<Case> cases = {
        {"the disk takes no more bytes",
         [] {
             // Comes before the limit is lowered, because RLIMIT_FSIZE applies to the whole
             // process and would hit any other file write as well. The signal is ignored next,
             // since by default SIGXFSZ ends the process; ignored, the write just returns an
             // error.
             Settings_FinishWrites();
             ::signal(SIGXFSZ, SIG_IGN);
             struct rlimit tiny = {};
             ::getrlimit(RLIMIT_FSIZE, &tiny);
             // Only the soft limit is lowered, so undo can raise it again without special rights.
             // 64 bytes is less than a slot's text, so the save cannot complete.
             tiny.rlim_cur = 64;
             return ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
         },
         [&savedLimit] {
             ::setrlimit(RLIMIT_FSIZE, &savedLimit);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
        {"the folder is read-only",
         [this] {
             if (::geteuid() == 0) return false;  // the superuser writes anyway
             // Without write permission on the folder no file can be created or renamed in it,
             // though the existing file could still be opened for writing. The save is expected to
             // fail here, so it must depend on making a new file.
             return ::chmod(folder().c_str(), 0555) == 0;
         },
         [this] { ::chmod(folder().c_str(), 0755); }},
    };
    pilotObj.depICAO = "KSEA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case while writes still work, so the comparison never rests on
        // what the previous case left.
        ASSERT_TRUE(FlightState_WriteSlots({{0, "first=0\n"}, {4, "fourth=4\n"}}));
        const std::string before = fileBytes();
        hudOSD.message[0] = '\0';
        if (!c.arrange()) continue;
        FlightState_Save(4, "replacement");
        // Undone before any check, so that test output and the next case are not held by the limit
        // or the closed folder. No ASSERT may stand between arrange and this line: it would return
        // early and leave the process restricted.
        c.undo();
        EXPECT_EQ(fileBytes(), before);
        // Only the start is compared, as the reason that follows depends on how the write failed.
        EXPECT_EQ(std::string(flash()).rfind("Vorlane:Save failed: ", 0), 0u) << flash();
        std::set<std::string> entries;
        // Lists the folder after the failure: the slot file must still be there, and nothing with
        // ".tmp-" in its name.
        for (const auto& e : fs::directory_iterator(folder())) entries.insert(e.path().filename().string());
        EXPECT_EQ(entries.count("flightstate.dat"), 1u);
        for (const std::string& e : entries)
            EXPECT_EQ(e.find(".tmp-"), std::string::npos) << "no temporary file is left: " << e;
    }

    // The file's place is taken by a folder: it is neither read nor replaced, and the folder
    // and what it holds stay.
    fs::remove(path);
    // Creates a folder under the slot file's own name with another inside it. As it is not empty,
    // a plain remove or rename cannot clear it out of the way.
    fs::create_directories(path + "/occupied");
    hudOSD.message[0] = '\0';
    FlightState_Save(2, "");
    // Checks the inner folder, which also proves that the outer one was not replaced.
    EXPECT_TRUE(fs::is_directory(path + "/occupied"));
    EXPECT_EQ(std::string(flash()).rfind("Vorlane:Save failed: ", 0), 0u) << flash();
}

}  // namespace

}  // namespace file_FlightStateSaveTest
