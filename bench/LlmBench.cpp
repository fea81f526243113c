// The language-model service's cost on the simulator's thread while the model takes its
// time (the Gemini stand-in holds every answer, as a service that needs the whole 8 s
// does): handing a controller message over (LLM_DispatchEnhance) and the per-frame pump
// with requests outstanding. Neither may wait on the network; each should stay within
// 20 us.
// Run: vorlane_bench --benchmark_filter='Llm'
#if defined(VORLANE_BENCH_STANDIN)
#include <benchmark/benchmark.h>

#include "ServiceStandIns.h"
#include "xpsim/Host.h"

#include "base/Pilot.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmGemini.h"
#include "radio/LlmService.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace file_LlmBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Requests kept outstanding at once, below the worker's queue limit.
constexpr int kBatch = 200;

struct Service {
    standin::SpeechServer server;
    std::shared_ptr<standin::GeminiState> gemini = std::make_shared<standin::GeminiState>();

    Service() {
        const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-llm";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        xpsim::Options o;
        o.simRoot = root;
        std::string error;
        if (!xpsim::start(o, &error)) std::abort();
        gemini->answer("N738VL, via alfa, taxi to runway *16L*");
        server.setRoute(standin::geminiRoute(gemini));
        if (!server.start(root, &error)) std::abort();
        server.holdAnswers(true);
        setenv(kGeminiBaseUrlEnv, server.baseUrl().c_str(), 1);
        setenv(kGeminiCaFileEnv, server.caFile().c_str(), 1);
        llmBackend = 1;
        std::snprintf(geminiApiKey, sizeof geminiApiKey, "%s", gemini->key.c_str());
        llmRequestTimeLimitMs = 0;
        std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
    }
    ~Service() {
        server.holdAnswers(false);
        LLM_Shutdown();
        pipeline.clear();
        server.stop();
        llmBackend = 0;
        geminiApiKey[0] = '\0';
        llmRequestTimeLimitMs = 8000;
        xpsim::stop();
    }
    // Ends the outstanding requests (their messages keep their text) outside the timing.
    void drop() {
        LLM_Shutdown();
        pipeline.clear();
    }
};

messaggio taxiMessage() {
    messaggio m = kEmptyMessage;
    std::snprintf(m.text, sizeof m.text, "N738VL, taxi to runway *16L* via alfa");
    std::snprintf(m.response, sizeof m.response, "Taxi to *16L* via alfa, N738VL");
    m.id = 300;
    m.busy = 3;
    return m;
}

void BM_LlmDispatchEnhance(benchmark::State& state) {
    Service service;
    messaggio m = taxiMessage();
    int outstanding = 0;
    for (auto _ : state) {
        if (outstanding == kBatch) {
            state.PauseTiming();
            service.drop();
            outstanding = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(LLM_DispatchEnhance(&pilotObj, m, "Ground_RequestTaxiResponse"));
        ++outstanding;
    }
    service.drop();
}
BENCHMARK(BM_LlmDispatchEnhance)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_LlmPumpWhileTheModelAnswers(benchmark::State& state) {
    Service service;
    messaggio m = taxiMessage();
    for (int i = 0; i < kBatch; ++i) LLM_DispatchEnhance(&pilotObj, m, "Ground_RequestTaxiResponse");
    for (auto _ : state) LLM_ProcessQueueMainThread();
    if (!LLM_HoldsMessages()) state.SkipWithError("the held messages were let go");
    service.drop();
}
BENCHMARK(BM_LlmPumpWhileTheModelAnswers)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif

}  // namespace file_LlmBench
