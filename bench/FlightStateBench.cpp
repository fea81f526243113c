// Flight snapshots: a save into a file of ten typical slots (each a 60-entry plan and its
// backup and 100 radio-log lines), as the click's frame pays for it (target 15 ms), with
// the disk's part (the replaced file flushed, renamed and its folder flushed) reported
// apart: the save less the disk, and the disk alone. The scrambler's throughput. And the
// restore of such a slot at Seattle-Tacoma as its frame pays for it (target 40 ms), with the
// plugin started in this process on the sample scenery, beside the two airport reads alone
// (Seattle-Tacoma and Portland) that it makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "XPLMPlugin.h"
#include "airport/AptDatIndex.h"
#include "base/Pilot.h"
#include "base/SettingsWriter.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateRestore.h"
#include "snapshots/FlightStateSave.h"
#include "xpsim/Host.h"

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

namespace fs = std::filesystem;

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() / "vorlane-bench-flightstate").string() + "/";
        fs::create_directories(root + "Resources/plugins/Vorlane");
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// A long flight: a 60-entry plan and backup, 100 radio lines.
void fillTypicalFlight() {
    pilot& p = pilotObj;
    p.depICAO = "KSEA";
    p.arrICAO = "KJFK";
    p.plannedFL = 36000;
    p.pianoDiVolo = "SUMMA4 SUMMA J70 MLP J36 BIL J82 ONL J94 OBH J10 DSM J60 IOW J584 BAE ROD J146 PSB";
    p.FlightPlan.clear();
    p.FlightPlanBackup.clear();
    for (int i = 0; i < 60; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIX%02d", i);
        p.AddToFlightPlan(47.0f - i * 0.1f, -122.0f + i * 0.8f, name, 1 + i / 20, 11, 360, 0, 0, 0, 0);
        p.AddToFlightPlanBackup(47.0f - i * 0.1f, -122.0f + i * 0.8f, name, 2, 11, 360, 0, 0, 0, 0);
    }
    outputDialogues.clear();
    for (int i = 0; i < 100; ++i) {
        DialogueEntry e{};
        e.r = e.g = e.b = 1.0f;
        e.prefLen = 9;
        e.text = "12:" + std::to_string(10 + i % 50) + " ATC: N123AB, climb and maintain flight level 360, contact";
        outputDialogues.push_back(e);
    }
}

// The file with ten slots of that flight.
void writeTenSlots() {
    FlightStateSlots slots;
    const std::string text = FlightState_BuildSlotText("", std::time(nullptr));
    for (int n = 0; n < kFlightStateSlotCount; ++n) slots[n] = text;
    if (!FlightState_WriteSlots(slots)) std::abort();
}

void BM_FlightStateSave(benchmark::State& state) {
    startHost();
    fillTypicalFlight();
    writeTenSlots();
    state.counters["file_kB"] = static_cast<double>(fs::file_size(FlightState_FilePath())) / 1024.0;
    for (auto _ : state) FlightState_Save(3, "");
    xpsim::stop();
}
BENCHMARK(BM_FlightStateSave)->Unit(benchmark::kMillisecond)->Iterations(30);

// The save's own work: the slot text built, the file read and unscrambled, the new file
// text made and scrambled; no disk write.
void BM_FlightStateSaveWithoutDisk(benchmark::State& state) {
    startHost();
    fillTypicalFlight();
    writeTenSlots();
    for (auto _ : state) {
        const std::string text = FlightState_BuildSlotText("", std::time(nullptr));
        FlightStateSlots slots = FlightState_ReadSlots();
        slots[3] = text;
        std::string body = kFlightStateHeader + FlightState_Scramble(FlightState_FileText(slots, 0));
        benchmark::DoNotOptimize(body);
    }
    xpsim::stop();
}
BENCHMARK(BM_FlightStateSaveWithoutDisk)->Unit(benchmark::kMillisecond)->Iterations(30);

// The disk alone: the file of ten slots replaced (temporary file, flush, rename, folder
// flush).
void BM_FlightStateDiskWrite(benchmark::State& state) {
    startHost();
    fillTypicalFlight();
    writeTenSlots();
    const std::string path = FlightState_FilePath();
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    for (auto _ : state) {
        std::string error, folderError;
        if (!SettingsWriter_ReplaceFile(path, bytes, error, folderError)) state.SkipWithError(error.c_str());
    }
    xpsim::stop();
}
BENCHMARK(BM_FlightStateDiskWrite)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FlightStateScramble(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    const FlightStateKey key = FlightState_DefaultKey();
    for (auto _ : state) benchmark::DoNotOptimize(FlightState_Scramble(text, key));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FlightStateScramble)->Arg(1 << 20);

}  // namespace

namespace {

// The plugin started on a copy of the sample scenery, the aircraft at Boeing Field, and a
// slot of the long flight saved at Seattle-Tacoma gate A1 bound for Portland.
void startPluginWithSlot() {
    const std::string root = (fs::temp_directory_path() / "vorlane-bench-restore").string();
    fs::remove_all(root);
    fs::copy(VORLANE_SAMPLE_SIM, root, fs::copy_options::recursive);
    std::ofstream(root + "/Resources/plugins/Vorlane/settings.ini") << "[General]\npluginAutostart=true\n";
    xpsim::Options o;
    o.simRoot = root;
    o.noRaster = true;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    xpsim::placeAircraft(47.53788653, -122.30497779, 321.0, 6.0, true);
    char name[256], sig[256], desc[256];
    XPluginStart(name, sig, desc);
    xpsim::runFrames(3);
    fillTypicalFlight();
    pilotObj.arrICAO = "KPDX";
    pilotObj.lat = 47.44221033;
    pilotObj.lon = -122.30213657;
    pilotObj.alt = 433.0f;
    std::snprintf(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16C");
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "10R");
    FlightStateSlots slots;
    slots[0] = FlightState_BuildSlotText("", std::time(nullptr));
    if (!FlightState_WriteSlots(slots)) std::abort();
}

void BM_FlightStateRestoreAtSeattle(benchmark::State& state) {
    startPluginWithSlot();
    for (auto _ : state) {
        FlightState_Restore(0);
        FlightState_ProcessPendingRestore();
    }
    state.counters["plan"] = static_cast<double>(pilotObj.FlightPlan.size());
    state.counters["radio_lines"] = static_cast<double>(outputDialogues.size());
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateRestoreAtSeattle)->Unit(benchmark::kMillisecond)->Iterations(20);

// The two airport reads a restore makes, alone.
void BM_FlightStateRestoreAirportReads(benchmark::State& state) {
    startPluginWithSlot();
    const auto sea = IcaoMap.find("KSEA");
    const auto pdx = IcaoMap.find("KPDX");
    if (sea == IcaoMap.end() || pdx == IcaoMap.end()) std::abort();
    for (auto _ : state) {
        pilotObj.departureAirport.readAptDat("KSEA", sea->second.path, sea->second.offset, 0.0f);
        pilotObj.arrivalAirport.readAptDat("KPDX", pdx->second.path, pdx->second.offset, 0.0f);
    }
    XPluginStop();
    xpsim::stop();
}
BENCHMARK(BM_FlightStateRestoreAirportReads)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
