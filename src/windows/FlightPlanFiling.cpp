#include "windows/FlightPlanFiling.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/FmsProgramming.h"
#include "airport/NavDataFixCache.h"
#include "airport/RunwaySelection.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FilingValidation.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/FlightPlanWindows.h"
#include "flightplan/SidFiling.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "ui/WarningWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/HeadlessFiling.h"
#include "windows/RunwayDialogs.h"
#include "windows/RouteGenerator.h"

namespace {
constexpr const char* kTag = "FileFlightPlan";
constexpr const char* kWarningTitle = "Vorlane - Warning";
constexpr float kHeavyAboveKg = 137000.0f;
constexpr float kFeetPerMetre = 3.2808f;
constexpr std::size_t kSpokenNumberMax = 16;

// An airport in the simulator's navigation database.
struct NavAirport {
    bool found = false;
    float lat = 0.0f;
    float lon = 0.0f;
    float elevationM = 0.0f;
    std::string name;
};

NavAirport findAirport(const std::string& ident) {
    NavAirport a;
    if (ident.empty()) return a;
    const XPLMNavRef ref = FindNavAidByIdent(ident.c_str(), nullptr, nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return a;
    char name[256] = {};
    XPLMGetNavAidInfo(ref, nullptr, &a.lat, &a.lon, &a.elevationM, nullptr, nullptr, nullptr, name, nullptr);
    name[sizeof name - 1] = '\0';
    a.found = true;
    a.name = name;
    return a;
}

// A line of the filing that is always written, stamped as the form's lines are.
void formLog(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void formLog(const char* format, ...) {
    char text[kLogFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLogLine(text, kFormLogBuildNumber);
}

void warn(const char* text) { CreateWarningWinControl(0, 0, 0, 0, kWarningTitle, text); }

// Ends a filing one of the checks refused: the warning (shown in place of one still open,
// so the window always names the refusal at hand), the Insert button back, the refusal noted.
void refuse(const std::string& warning) {
    warn(warning.c_str());
    FileFlightPlan_ResetInsertButton();
    fileFlightPlanInsertAborted = 1;
}

// The airports a filing reads (a new departure, the arrival), read in the frames the Insert
// button fills: each within a frame's share of its file (firstFrameReadBytes), one at a
// frame; one larger (a scenery pack's oversized network) whole on the worker that reads
// airports off the frame, the filing waiting for it. The filing takes a model read so in
// place of reading it; one it finds none of (the filing run on its own) is read there.
struct PreparedAirports {
    std::vector<std::pair<std::string, std::shared_ptr<Parser>>> read;
    bool pending = false;     // a read on the worker the filing waits for
    unsigned generation = 0;  // tells a read handed over for an earlier Insert from this one's
};
PreparedAirports prepared;

void forgetPreparedAirports() {
    prepared.read.clear();
    prepared.pending = false;
    ++prepared.generation;
}

// The read kept for the airport (nullptr: none, or one the worker would not take, which
// the filing then reads in place).
std::pair<std::string, std::shared_ptr<Parser>>* preparedEntry(const std::string& ident) {
    for (auto& entry : prepared.read)
        if (entry.first == ident) return &entry;
    return nullptr;
}
std::shared_ptr<Parser> preparedAirport(const std::string& ident) {
    const auto* entry = preparedEntry(ident);
    return entry ? entry->second : nullptr;
}
// The same, taken: the model moves into the flight.
std::shared_ptr<Parser> takePreparedAirport(const std::string& ident) {
    auto* entry = preparedEntry(ident);
    if (!entry) return nullptr;
    return std::exchange(entry->second, nullptr);
}

FilingFields readForm();

// One step of the reads for the form's plan; true once every airport it reads is ready (or
// the plan is refused before any read).
bool prepareAirports(const pilot* flight) {
    if (prepared.pending) {
        // A stopped worker drops its read: the step hands it over again.
        if (AptDat_OffFrameReads() > 0) return false;
        prepared.pending = false;
    }
    FilingValues v;
    if (!Filing_Check(readForm(), v).empty()) return true;
    std::vector<std::string> wanted;
    if (v.depICAO != actualAptICAO) wanted.push_back(v.depICAO);
    if (!(flight->arrICAO == v.arrICAO && flight->arrivalAirport.airportFound == 1)) wanted.push_back(v.arrICAO);
    for (const std::string& ident : wanted) {
        if (preparedEntry(ident)) continue;
        const auto indexed = IcaoMap.find(ident);
        if (indexed == IcaoMap.end() || indexed->second.path.empty()) continue;  // the filing says why
        // The worker may still hold a read given up on (a reset's, an earlier Insert's).
        if (AptDat_OffFrameReads() > 0) return false;
        auto model = std::make_shared<Parser>();
        const VK::AptDatIndex::Entry& entry = indexed->second;
        if (AptDat_ReadWithin(*model, ident, entry.path, entry.offset, flight->magneticVariation,
                              firstFrameReadBytes) != kAptDatReadStoppedAtLimit) {
            prepared.read.emplace_back(ident, std::move(model));
            return false;  // the next airport in the next frame
        }
        const unsigned generation = prepared.generation;
        prepared.pending = AptDat_ReadOffFrame(ident, entry.path, entry.offset, flight->magneticVariation,
                                               [ident, generation](std::shared_ptr<AptDatOffFrameRead> read) {
                                                   if (generation != prepared.generation) return;  // dropped since
                                                   prepared.pending = false;
                                                   read->log.Replay();
                                                   prepared.read.emplace_back(
                                                       ident, std::make_shared<Parser>(std::move(read->model)));
                                               });
        if (!prepared.pending) {
            prepared.read.emplace_back(ident, nullptr);  // read by the filing itself
            return false;
        }
        char text[160];
        std::snprintf(text, sizeof text, "airport %s is larger than %lld bytes: read off the frame", ident.c_str(),
                      firstFrameReadBytes);
        PrintInfoLoca2(kTag, text);
        return false;
    }
    return true;
}

FilingFields readForm() {
    MUI_Window* w = &muiFileFlightPlanWin;
    const FileFlightPlanFields& f = fileFlightPlanFields;
    FilingFields fields;
    fields.airline = MUI_GetTextFieldValue(w, f.airline);
    fields.flightNumber = MUI_GetTextFieldValue(w, f.flightNumber);
    fields.departure = MUI_GetTextFieldValue(w, f.departure);
    fields.arrival = MUI_GetTextFieldValue(w, f.arrival);
    fields.transitionDepFt = MUI_GetTextFieldValue(w, f.transitionDep);
    fields.transitionArrFt = MUI_GetTextFieldValue(w, f.transitionArr);
    fields.flightLevel = MUI_GetTextFieldValue(w, f.flightLevel);
    fields.route = MUI_GetTextFieldValue(w, f.route);
    fields.tailNumber = acfName;
    return fields;
}

// The new departure airport: its model read from the airport index, its name from the
// navigation database, and on the ground COM1 moved to the same facility there.
void changeDeparture(pilot* flight, const std::string& code, const NavAirport& airport) {
    LogInfo(kTag, "Departure airport changed from %s to %s", actualAptICAO, code.c_str());
    CopyText(actualAptICAO, code);
    flight->depICAO = code;

    const auto indexed = IcaoMap.find(code);
    VK::AptDatIndex::Entry entry;
    if (indexed != IcaoMap.end()) entry = indexed->second;
    LogInfo(kTag, "Airport to search in file: %s ...", entry.path.c_str());
    LogInfo(kTag, "Looking for: %s ...", code.c_str());
    if (entry.path.empty())
        LogError(kTag, "departure airport %s is not in the airport index: no runways, taxiways or frequencies",
                 code.c_str());
    // Read in every case: an airport the index lacks leaves an empty model, never the old one.
    if (const std::shared_ptr<Parser> read = takePreparedAirport(code))
        flight->departureAirport = std::move(*read);
    else
        flight->departureAirport.readAptDat(code, entry.path, entry.offset, flight->magneticVariation);

    if (airport.found)
        CopyText(flight->depFullName, airport.name);
    else
        LogDebug(kTag, "Can't update ICAO airport name for %s", code.c_str());

    // In the air the departure airport's facilities are behind the aircraft: COM1 stays with
    // the controller it is tuned to.
    if (flight->onGround == 0) return;
    const Parser& apt = flight->departureAirport;
    double frequency = 0.0;
    if (actualFrequencyName.find("DELIVERY") != std::string::npos)
        frequency = apt.deliveryFrequency;
    else if (actualFrequencyName.find("GROUND") != std::string::npos)
        frequency = apt.groundFrequency;
    else if (actualFrequencyName.find("TOWER") != std::string::npos)
        frequency = apt.towerFrequency;
    else if (actualFrequencyName.find("APPROACH") != std::string::npos)
        frequency = apt.approachFrequency;
    else
        return;
    flight->actualFrequency = frequency;
    actualFrequency = frequency;
    DataRefs_WriteInt(actualFrequencyRef, static_cast<int>(frequency));
}

// The spoken callsign: the airline's radio name, the flight number spelled out, "Heavy"
// above 137 t.
std::string spokenCallsign(const pilot* flight) {
    std::string callsign;
    if (std::string(IcaoFlightName).size() == 3) {
        char code[32];
        CopyText(code, IcaoFlightName);
        callsign = std::string(Utils_nomeLinea(code)) + " ";
    }
    callsign += "@" + std::string(IcaoFlightNumber).substr(0, kSpokenNumberMax) + "@";
    if (flight->aircraftMassKg > kHeavyAboveKg) callsign += " Heavy";
    return callsign;
}

void stopHeadlessPlanOnly(const char* why) {
    if (!headlessRandomPlanOnly) return;
    headlessRandomPlanOnly = false;
    LogInfo(kTag, "headlessRandomPlanOnly -> false (%s)", why);
}

void closeFormAndActions() {
    SafeDestroyDialogControl();
    dialogIsOpen = 0;
    MUI_RequestClose(&muiFileFlightPlanWin);
    fileFlightPlanWinIsOpen = 0;
    writeSettings();
}

// The SIDs of the departure runway searched when none is known yet; true when there are.
bool departureSids(pilot* flight) {
    if (flight->numeroDiSidTrovate == 0) searchSID11(flight->depICAO, flight->departureRunway, flight, false);
    return flight->numeroDiSidTrovate > 0;
}

void headlessDeparture(pilot* flight) {
    SetMatchingRunway(flight, 1);
    bool filed = false;
    if (!skipSIDSTAR) {
        if (flight->numeroDiSidTrovate == 0)
            LogDebug(kTag, "headless random FP: searching SID for %s runway %s", flight->depICAO.c_str(),
                     flight->departureRunway);
        if (departureSids(flight)) {
            flight->selectedSID = 0;
            fileSID11(flight);
            filed = true;
        }
    }
    flight->sidSelezionata = true;
    flight->sidFiled = filed;
    manualChooseSID = 0;
    LogInfo(kTag, "Headless random flight plan committed: no departure runway dialog, no clearance request");
}

void automaticDeparture(pilot* flight) {
    SetMatchingRunway(flight, 1);
    if (skipSIDSTAR) return;
    if (flight->numeroDiSidTrovate == 0) {
        LogDebug(kTag, "lancio cerca sid per aereo %s, aereoporto %s e runway %s (flight plan size: %i)",
                 flight->nomeVolo, flight->depICAO.c_str(), flight->departureRunway,
                 static_cast<int>(flight->FlightPlan.size()));
        LogDebug(kTag, "Reading FP and Generating SID and Flight LEVELS, Programming FMS");
    }
    if (departureSids(flight)) fileSID11(flight);
}

// The arrival airport's spoken name when none is set: its name in the navigation database
// (the code itself when not found), without its "Intl". The clearance sets it too; a flight
// that never asks for one (taken off unasked, filed in the air) speaks it from here.
void fillArrivalName(pilot* flight) {
    if (!flight->arrFullName.empty()) return;
    const NavAirport arrival = findAirport(flight->arrICAO);
    std::string name = arrival.found ? arrival.name : flight->arrICAO;
    const std::size_t intl = name.find("Intl");
    if (intl != std::string::npos) name.erase(intl, 4);
    flight->arrFullName = name;
}

void inFlightSetUp(pilot* flight) {
    SetMatchingRunway(flight, 1);
    flight->sidSelezionata = true;
    if (flight->numeroDiStarTrovate == 0) {
        flight->starSelezionata = true;
        LogDebug(kTag, "In-flight FP filing: no STARs found, starSelezionata=true");
    }
    if (flight->arrivalAirport.runways.empty()) {
        const auto indexed = IcaoMap.find(flight->arrICAO);
        if (const std::shared_ptr<Parser> read = takePreparedAirport(flight->arrICAO)) {
            flight->arrivalAirport = std::move(*read);
            LogDebug(kTag, "In-flight FP filing: arrival airport parsed");
        } else if (indexed != IcaoMap.end() && !indexed->second.path.empty()) {
            flight->arrivalAirport.readAptDat(flight->arrICAO, indexed->second.path, indexed->second.offset,
                                              flight->magneticVariation);
            LogDebug(kTag, "In-flight FP filing: arrival airport parsed");
        }
    }
    if (!flight->arrivalAirport.runways.empty()) {
        flight->LatDestino = flight->arrivalAirport.runways.front().lat;
        flight->LonDestino = flight->arrivalAirport.runways.front().lon;
    }
    flight->informazioniDiAtterraggioComunicate = 0;
    backupFlightPlan(flight, false, false);
    LogDebug(kTag, "In-flight FP filing: departure runway set, arrival dialog pending NaviCheck");
}

void commitFiled(pilot* flight) {
    isFPFiled = 1;
    flight->isFPFiled = 1;
    fillArrivalName(flight);
    closeFormAndActions();
    StampaPianoDiVoloAttuale(flight, false);
    drawFlighLevels(flight);
    flight->preferedDepRwyID = 0;
}

// Whether the scenery holds the arrival airport without a single runway. The model already
// read for this airport answers; otherwise the airport is read from the index (an airport
// the index lacks gives no answer: the arrival then flies to its navigation-data position).
bool arrivalReadWithoutRunway(pilot* flight, const std::string& icao) {
    if (flight->arrICAO == icao && flight->arrivalAirport.airportFound == 1)
        return flight->arrivalAirport.runways.empty();
    if (const std::shared_ptr<Parser> read = preparedAirport(icao))
        return read->airportFound == 1 && read->runways.empty();
    const auto indexed = IcaoMap.find(icao);
    if (indexed == IcaoMap.end() || indexed->second.path.empty()) return false;
    Parser model;
    model.readAptDat(icao, indexed->second.path, indexed->second.offset, flight->magneticVariation);
    return model.airportFound == 1 && model.runways.empty();
}

// With no destination position yet, the arrival airport closes the plan. A plan filed in the
// air closes with it too: the position the in-flight set-up takes from the airport's first
// runway is no plan entry, and without one the plan ends at its last fix, so nothing would
// make the landing runway active and the arrival be built before the tower's landing hand-off.
void appendDestination(pilot* flight, bool filedInFlight) {
    if (flight->arrICAO.empty()) return;
    if (!filedInFlight && (flight->LatDestino != 0.0f || flight->LonDestino != 0.0f)) return;
    const NavAirport arrival = findAirport(flight->arrICAO);
    if (!arrival.found || (arrival.lat == 0.0f && arrival.lon == 0.0f)) return;
    flight->AddToFlightPlan(arrival.lat, arrival.lon, "Runway " + flight->arrICAO, kLegFinal, 0, 0, 0, 0, 0, 0);
    LogDebug(kTag, "FileFlightPlan: added destination %s as fix order 5 (lat=%.6f lon=%.6f)", flight->arrICAO.c_str(),
             static_cast<double>(arrival.lat), static_cast<double>(arrival.lon));
}
}  // namespace

void FileFlightPlan_ExecuteInsert() {
    pilot* flight = &pilotObj;
    fileFlightPlanInsertAborted = 0;
    const bool planOnly = planOnlyInsert;

    // Every check runs before anything of the flight is written.
    FilingValues v;
    const std::string warning = Filing_Check(readForm(), v);
    if (!warning.empty()) {
        refuse(warning);
        return;
    }
    const NavAirport arrival = findAirport(v.arrICAO);
    if (!arrival.found) {
        formLog("Arrival airport not found to set runway height: %s.", v.arrICAO.c_str());
        if (!warningIsOpen) formLog("Arrival airport not found: %s.", v.arrICAO.c_str());
        refuse("Arrival airport " + v.arrICAO +
               " not found: the arrival must be an airport of the simulator's scenery");
        return;
    }
    const NavAirport departure = findAirport(v.depICAO);
    if (!departure.found) {
        refuse("Departure airport " + v.depICAO +
               " not found: the departure must be an airport of the simulator's scenery");
        return;
    }
    std::string lowerName = departure.name;
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowerName.find("[h]") != std::string::npos) {
        refuse("Departure " + v.depICAO + " is a heliport: the departure must be an airport with a runway");
        return;
    }
    if (arrivalReadWithoutRunway(flight, v.arrICAO)) {
        // An airport read without a runway: none to clear the landing on or to vacate.
        formLog("Arrival airport %s has no runway.", v.arrICAO.c_str());
        refuse("Arrival airport " + v.arrICAO + " has no runway: the arrival must be an airport with a runway");
        return;
    }

    // Departure, levels and callsign.
    flight->depICAO = v.depICAO;
    transLevelFLDep = v.transLevelFLDep;
    transLevelFLArr = v.transLevelFLArr;
    if (v.depICAO != actualAptICAO) changeDeparture(flight, v.depICAO, departure);
    if (flight->departureAirport.airportFound == 1 && flight->departureAirport.runways.empty()) {
        // An airport read without a runway: none to give in the clearance or to taxi to.
        formLog("Departure airport %s has no runway.", v.depICAO.c_str());
        refuse("Departure airport " + v.depICAO + " has no runway: the departure must be an airport with a runway");
        return;
    }
    CopyText(IcaoFlightName, v.airline);
    if (v.flightNumber.find_first_not_of(" -") == std::string::npos) {
        LogDebug(kTag, "numeroVolo vuoto, prendo il tail: %s", acfName);
        CopyText(IcaoFlightNumber, std::string(acfName).substr(0, 15));
    } else {
        CopyText(IcaoFlightNumber, v.flightNumber);
    }
    flight->SetPilotName(spokenCallsign(flight).c_str());
    flight->plannedFL = v.plannedFL;
    LogDebug(kTag, "FileFlightPlan: plannedFL=FL%d", flight->plannedFL);

    // Route and plan.
    pianoDiVolo = v.route;
    flight->pianoDiVolo = v.route;
    arrAirportICAO = v.arrICAO;
    if (flight->arrICAO != v.arrICAO) {
        // Another destination: the model, runway, runway choice and name of the old one (a
        // flight flown earlier in the session) must not stand for the new airport's.
        flight->arrivalAirport = Parser();
        AptDat_ForgetReadOrWait();  // nor an old one's read land in the new model
        flight->RunwayArrival = pilot::runwayInfo();
        flight->preferedArrRwyID = 0;
        flight->arrFullName.clear();
    }
    flight->arrICAO = v.arrICAO;
    formLog("Flight Plan filed: (%s) %s (%s)", flight->depICAO.c_str(), v.route.c_str(), v.arrICAO.c_str());
    formLog("Cruise altitude: %i.", flight->plannedFL);
    flight->AnalyzeFlightPlan(flight);
    flight->WriteFlightPlanGeoJSON(flight);
    Filing_DropRepeatedFixes(flight->FlightPlan);
    StampaPianoDiVoloAttuale(flight, false);
    flight->arrAirportHeightFt = arrival.elevationM * kFeetPerMetre;
    formLog("Arrival airport found: %s, with name %s (elev %.0fft)", v.arrICAO.c_str(), arrival.name.c_str(),
            static_cast<double>(flight->arrAirportHeightFt));

    // Procedures and flight rules.
    if (!skipSIDSTAR) {
        lookForSID = lookForSTAR = 1;
        manualChooseSID = manualChooseSTAR = manualRunwaySelection ? 1 : 0;
    } else {
        lookForSID = lookForSTAR = manualChooseSID = manualChooseSTAR = 0;
        flight->sidSelezionata = flight->starSelezionata = true;
    }
    flight->vfrFlight = MUI_GetCheckboxState(&muiFileFlightPlanWin, fileFlightPlanFields.vfr) != 0;
    LogDebug(kTag, "%s flight requested", flight->vfrFlight ? "VFR" : "IFR");

    // Commit.
    const bool onGround = flight->onGround != 0;
    if (!planOnly && manualRunwaySelection && onGround) {
        stopHeadlessPlanOnly("normal flight plan filing");
        closeFormAndActions();
        StampaPianoDiVoloAttuale(flight, false);
        flight->preferedDepRwyID = 0;
        CreateDepartureRunwayDialog();
    } else if (planOnly && !headlessRandomPlanOnly) {
        headlessRandomPlanOnly = true;
        LogInfo(kTag, "headlessRandomPlanOnly -> true (random plan-only committed)");
        commitFiled(flight);
        if (onGround)
            headlessDeparture(flight);
        else
            inFlightSetUp(flight);
    } else {
        if (!planOnly) stopHeadlessPlanOnly("normal flight plan filing");
        commitFiled(flight);
        if (!onGround)
            inFlightSetUp(flight);
        else if (planOnly)
            headlessDeparture(flight);
        else
            automaticDeparture(flight);
    }

    appendDestination(flight, !onGround);
    if (enableFmcProgramming && !flight->FlightPlan.empty()) ProgramFMS(flight);
}

void FileFlightPlan_CheckPending() {
    AutoFly_FileRandomPlan_CheckRetry();
    RouteGen_CheckPending();
    if (!fileFlightPlanInsertPending) {
        if (!prepared.read.empty() || prepared.pending) forgetPreparedAirports();  // dropped or refused
        return;
    }
    // The filing places the SID's fixes from the navigation-data fix cache: its files are
    // read on a worker first, the Insert button filling meanwhile as for any filing.
    NavDataFixCache_LoadInBackground();
    if (NavDataFixCache_Loading()) return;
    const bool airportsRead = prepareAirports(&pilotObj);
    if (++fileFlightPlanInsertFrames <= 2 || !airportsRead) return;
    fileFlightPlanInsertPending = 0;
    fileFlightPlanInsertFrames = 0;
    const int insert = fileFlightPlanFields.insert;
    if (insert >= 0 && insert < muiFileFlightPlanWin.elementCount)
        muiFileFlightPlanWin.elements[insert].progress = 1.0f;
    FileFlightPlan_ExecuteInsert();
    forgetPreparedAirports();
    if (fileFlightPlanInsertAborted == 1) {
        if (planOnlyInsert && headlessRandomPlanOnly) {
            headlessRandomPlanOnly = false;
            LogInfo(kTag, "headlessRandomPlanOnly -> false (plan-only insert aborted)");
        }
        planOnlyInsert = false;
        return;
    }
    planOnlyInsert = false;
    if (pilotObj.isFPFiled == 1) MUI_RequestClose(&muiFileFlightPlanWin);
}
