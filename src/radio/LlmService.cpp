#include "radio/LlmService.h"

#include "base/BackgroundJobs.h"
#include "base/CheckedNumbers.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/HttpsSession.h"
#include "base/HostVersions.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmGemini.h"
#include "radio/SpokenInstructions.h"

#include "XPLMDataAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool LLM_LocalBackendAvailable() { return false; }

namespace {

// Guards of the records that travel between the dispatch, the worker and the callback.
constexpr uint32_t kRequestCanary = 0x4C4C4D52;  // "LLMR"
constexpr uint32_t kStashHead = 0x53544148;      // "STAH"
constexpr uint32_t kStashTail = 0x53544154;      // "STAT"

// Phrase lengths the pump passes on.
constexpr size_t kMinPhrase = 10;
constexpr size_t kMaxPhrase = 500;
// Requests waiting for the worker at most (the running one aside); more are answered at
// once with the message's own text.
constexpr std::size_t kMaxQueuedRequests = 256;

// One queued request, as the worker gets it.
struct LLMRequest {
    LLMContext context;
    int32_t backend;
    int32_t variant;  // the prompt variant 1-4, drawn when the request is made
    uint32_t canary;
};

// The user data of every dispatched message; main thread only.
struct LLMStash {
    uint32_t head;
    messaggio message;
    LLMContext context;
    int32_t generation;
    uint32_t tail;
};

// A request handed to the worker whose answer has not been delivered yet; main thread only.
struct InFlight {
    uint64_t id;
    LLMCallback callback;
    void* user;
};

std::vector<InFlight> inFlight;
uint64_t nextRequestId = 1;
int generation = 0;  // main thread only

BackgroundWorker& llmWorker() {
    static BackgroundWorker worker("language model", kMaxQueuedRequests);
    return worker;
}

void devLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void devLog(const char* format, ...) {
    if (!developerDEBUG) return;
    char line[kLogFormatBufferSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    LogRaw("%s\n", line);
}

bool backendActive() { return llmBackend == 1 || (llmBackend == 2 && LLM_LocalBackendAvailable()); }

bool stashIntact(const LLMStash* s) { return s->head == kStashHead && s->tail == kStashTail; }

// ---- text tests --------------------------------------------------------------------------

bool contains(const std::string& haystack, const std::string& needle) {
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool mentions(const std::string& haystack, const std::string& needle) {
    return contains(lowered(haystack), lowered(needle));
}

size_t count(const std::string& s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }

// Fixed text with leading and trailing blanks cut (a runway of four blanks is no runway).
template <size_t N>
void copyTrimmed(char (&out)[N], const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    CopyText(out, N, text.substr(b, e - b).c_str());
}

// ---- the three weather datarefs, found on first use --------------------------------------

struct WeatherRefs {
    bool found = false;
    XPLMDataRef baro = nullptr, visibility = nullptr, temperature = nullptr;
    float metresPerVisibilityUnit = 1.0f;
};
WeatherRefs weather;  // main thread only; found again after each start-up

const WeatherRefs& weatherRefs() {
    if (!weather.found) {
        weather.found = true;
        weather.baro = XPLMFindDataRef("sim/weather/barometer_sealevel_inhg");
        // The reported visibility: X-Plane 12 gives it at the aircraft in statute miles,
        // X-Plane 11 only in metres.
        const bool xp12 = fDV_XPlaneVersion >= 12000;
        weather.visibility =
            XPLMFindDataRef(xp12 ? "sim/weather/aircraft/visibility_reported_sm" : "sim/weather/visibility_reported_m");
        weather.metresPerVisibilityUnit = xp12 ? 1609.34f : 1.0f;
        weather.temperature = XPLMFindDataRef("sim/weather/temperature_sealevel_c");
    }
    return weather;
}

float readFloat(XPLMDataRef ref) { return ref ? XPLMGetDataf(ref) : 0.0f; }

// ---- the worker's side -------------------------------------------------------------------

// Runs on the worker: the model's phrase, checked, or the template when the check fails.
// A phrase that fails the check leaves its reason in *rejected.
std::string workerPhrase(const LLMRequest& request, const GeminiSetup& setup, const std::atomic<bool>& stop,
                         std::vector<std::string>* log, std::string* rejected) {
    const LLMContext& c = request.context;
    const int variant = request.variant;
    char line[256];
    std::snprintf(line, sizeof line, "Vorlane:LLM: Worker: processing request type='%s' backend=%d variant=%d",
                  c.messageType, request.backend, variant);
    log->push_back(line);
    std::string phrase;
    if (request.backend == 1) {
        phrase = LLM_GeminiGenerate(c, variant, setup, HttpsSession::ForThisThread(), &stop, log);
    } else if (request.backend != 2) {
        log->push_back("Vorlane:LLM: Worker: backend is DISABLED, skipping generation");
    }
    const std::string problem = phrase.empty() || !c.templatePhrase[0] ? "" : LLM_PhraseProblem(phrase.c_str(), c);
    if (!problem.empty()) {
        *rejected = problem;
        char text[512];
        std::snprintf(text, sizeof text, "Vorlane:LLM: Worker: LLM output validation FAILED, template=%.160s",
                      c.templatePhrase);
        log->push_back(text);
        std::snprintf(text, sizeof text, "Vorlane:LLM: Worker: rejected phrase=%.160s", phrase.c_str());
        log->push_back(text);
        log->push_back("Vorlane:LLM: Worker: using template fallback with original facts and TTS markers");
        phrase = c.templatePhrase;
    }
    return phrase;
}

// Main thread: the answer to request id reaches its callback (null unless the phrase is
// 10 to 500 characters long).
void deliver(uint64_t id, const std::string& phrase) {
    const auto it = std::find_if(inFlight.begin(), inFlight.end(), [id](const InFlight& f) { return f.id == id; });
    if (it == inFlight.end()) return;
    const InFlight done = *it;
    inFlight.erase(it);
    if (!done.callback) return;
    const size_t n = phrase.size();
    if (n >= kMinPhrase && n <= kMaxPhrase) {
        devLog("Vorlane:LLM: ProcessQueue: ACCEPTED phrase len=%d", static_cast<int>(n));
        done.callback(phrase.c_str(), done.user);
        return;
    }
    devLog("Vorlane:LLM: ProcessQueue: REJECTED phrase len=%d (empty=%d, <10=%d, >500=%d)", static_cast<int>(n),
           n == 0 ? 1 : 0, n < kMinPhrase ? 1 : 0, n > kMaxPhrase ? 1 : 0);
    if (n > 0) devLog("Vorlane:LLM: ProcessQueue: rejected content=%.200s", phrase.c_str());
    done.callback(nullptr, done.user);
}

// Main thread: requests whose answers can no longer come (the worker was stopped) get
// null, so their messages are queued with their own text.
void releaseOrphans() {
    while (!inFlight.empty()) deliver(inFlight.front().id, "");
}

}  // namespace

// ---- the phrase check --------------------------------------------------------------------

std::vector<std::string> LLM_MarkerSpans(const char* text, char marker) {
    std::vector<std::string> spans;
    if (!text) return spans;
    const std::string t(text);
    size_t open = t.find(marker);
    while (open != std::string::npos) {
        const size_t close = t.find(marker, open + 1);
        if (close == std::string::npos) break;
        if (close - open + 1 > 2) spans.push_back(t.substr(open, close - open + 1));
        open = t.find(marker, close + 1);
    }
    return spans;
}

namespace {

// Why the phrase is not a rewording of the controller's own text, or empty when it is one.
std::string phraseProblem(const std::string& p, const LLMContext& c) {
    const std::string t(c.templatePhrase);
    if (p.size() < kMinPhrase || p.size() > kMaxPhrase) return "length";
    if (count(p, '#') % 2 || count(p, '*') % 2 || count(p, '@') % 2) return "unpaired markers";
    if (!LLM_MarkerSpans(c.templatePhrase, '\'').empty() && count(p, '\'') % 2) return "unpaired quotes";
    if (p.find('@') != std::string::npos && LLM_MarkerSpans(c.templatePhrase, '@').empty())
        return "callsign markers added";
    for (char marker : {'#', '*', '\'', '@'})
        for (const std::string& span : LLM_MarkerSpans(c.templatePhrase, marker))
            if (!contains(p, span)) return "markers lost";
    if (contains(p, "```") || contains(p, "{\"")) return "markup";
    // Layout and markup: one line of plain text, no character the controller's text lacks
    // beyond ordinary punctuation, no doubled marker.
    for (char ch : p) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7f) return "line break or control character";
        if (std::isalnum(u) || std::strchr(" .,-'#*@", ch)) continue;
        if (t.find(ch) == std::string::npos) return "markup";
    }
    for (const char* doubled : {"**", "##", "@@", "''", "--"})
        if (contains(p, doubled) && !contains(t, doubled)) return "markup";
    for (const char* fact : {c.sid, c.star, c.destination, c.destinationName, c.runway, c.frequencyHandoff})
        if (fact[0] && !mentions(t, fact) && mentions(p, fact)) return "a fact added";
    const struct {
        int32_t value;
        const char* word;
    } numbers[] = {{c.altitude, "flight level"}, {c.squawk, "squawk"}, {c.qnh, "QNH"}};
    for (const auto& n : numbers) {
        if (n.value <= 0) continue;
        const std::string a = std::to_string(n.value);
        const std::string b = "#" + a + "#";
        const bool inTemplate = mentions(t, a) || mentions(t, b) || mentions(t, n.word);
        if (!inTemplate && (contains(p, b) || (mentions(p, n.word) && contains(p, a)))) return "a number added";
    }
    for (const char* term : {"wind", " SID ", " STAR ", "destination", "taxi via", "parking", "vacated", "vacate"}) {
        if (std::strcmp(term, "wind") == 0 && c.windSpeed <= 0) continue;
        if (mentions(p, term) && !mentions(t, term)) return "a term added";
    }
    // Instruction by instruction: the controller's, in the controller's order, each value
    // bound to the same instruction; a wording the reader cannot match falls back.
    return SpokenInstructionsDiffer(t, p, c.callsign);
}

}  // namespace

bool LLM_ValidatePhrase(const char* phraseText, const LLMContext& c) {
    return phraseText && phraseProblem(phraseText, c).empty();
}

std::string LLM_PhraseProblem(const char* phraseText, const LLMContext& c) {
    return phraseText ? phraseProblem(phraseText, c) : "no phrase";
}

// ---- the main thread's side --------------------------------------------------------------

const char* LLM_MessageType(int id) {
    static const struct {
        int from, to;
        const char* type;
    } kTypes[] = {{10, 60, "IFR_CLEARANCE"},       {200, 240, "PUSHBACK_CLEARANCE"}, {300, 340, "TAXI_CLEARANCE"},
                  {400, 440, "TAKEOFF_CLEARANCE"}, {560, 580, "HANDOFF_APPROACH"},   {800, 820, "GROUND_TAXI"},
                  {1000, 1021, "HANDOFF_CENTER"}};
    for (const auto& t : kTypes)
        if (id >= t.from && id <= t.to) return t.type;
    return "ATC_GENERAL";
}

LLMContext LLM_BuildContext(const pilot& f, const messaggio& message) {
    LLMContext c;
    std::memset(&c, 0, sizeof c);
    char callsign[32];
    CopyText(callsign, sizeof callsign, f.nomeVolo);
    CopyText(c.callsign, sizeof c.callsign, callsign);
    copyTrimmed(c.airport, f.depICAO);
    copyTrimmed(c.airportName, f.depFullName);
    copyTrimmed(c.runway, f.departureRunway);
    if (f.numeroDiSidTrovate > 0 && f.selectedSID >= 0 && static_cast<size_t>(f.selectedSID) < f.sids.size())
        copyTrimmed(c.sid, f.sids[static_cast<size_t>(f.selectedSID)].name);
    if (f.numeroDiStarTrovate > 0 && f.selectedSTAR >= 0 && static_cast<size_t>(f.selectedSTAR) < f.stars.size())
        copyTrimmed(c.star, f.stars[static_cast<size_t>(f.selectedSTAR)].name);
    copyTrimmed(c.destination, f.arrICAO);
    copyTrimmed(c.destinationName, f.arrFullName);
    c.altitude = f.FlightPlan.empty() ? f.plannedFL : f.FlightPlan.front().fl;
    c.squawk = f.squawk;
    const WeatherRefs& w = weatherRefs();
    // Another plugin may write anything into the weather: what is no number leaves its field 0.
    c.qnh = CheckedInt(readFloat(w.baro) * 33.8639f);
    c.windHeading = cachedWindHeading;
    c.windSpeed = cachedWindSpeed;
    c.visibility_m = CheckedInt(readFloat(w.visibility) * w.metresPerVisibilityUnit);
    c.temperatureC = readFloat(w.temperature);
    CopyText(c.messageType, sizeof c.messageType, LLM_MessageType(message.id));
    CopyText(c.templatePhrase, sizeof c.templatePhrase, message.text);
    return c;
}

void LLM_Init() {
    LLM_PluginFolder();
    weather = WeatherRefs();
    if (llmBackend == 2 && !LLM_LocalBackendAvailable()) {
        llmBackend = 0;
        LLM_SetModelStatus(kLlmModelFailed);
        devLog("Vorlane:LLM: Init: local backend not compiled in, disabling");
        return;
    }
    if (llmBackend == 0) {
        devLog("Vorlane:LLM: Init: backend disabled, skipping");
        return;
    }
    // The worker thread starts with the first request; it is ready now.
    if (llmBackend == 1) {
        LLM_SetModelStatus(kLlmModelReady);
        devLog("Vorlane:LLM: Init: Gemini backend ready, starting worker thread");
    }
}

bool LLM_DispatchEnhance(pilot* flight, messaggio& message, const char* source) {
    if (!backendActive() || !flight) return false;
    // Without a key no request can be made: the message keeps its text, queued at once.
    if (llmBackend == 1 && geminiApiKey[0] == '\0') return false;
    const LLMContext context = LLM_BuildContext(*flight, message);
    devLog("Vorlane:LLM: DispatchEnhance: type=%s msg=%d source=%s template=%.80s", context.messageType, message.id,
           source ? source : "?", context.templatePhrase);
    auto* stash = new LLMStash;
    stash->head = kStashHead;
    stash->message = message;
    stash->context = context;
    stash->generation = generation;
    stash->tail = kStashTail;
    LLM_RequestPhrase(context, LLM_StashCallback, stash);
    return true;
}

void LLM_RequestPhrase(const LLMContext& context, LLMCallback callback, void* user) {
    if (!backendActive()) {
        if (llmBackend == 2) devLog("Vorlane:LLM: RequestPhrase: local backend not compiled in");
        if (callback) callback(nullptr, user);
        return;
    }
    const uint64_t id = nextRequestId++;
    LLMRequest request;
    request.context = context;
    request.backend = llmBackend;
    // On the main thread, from the plugin's one generator: a seeded run makes the same requests.
    request.variant = 1 + Random_Draw() % 4;
    request.canary = kRequestCanary;
    GeminiSetup setup = GeminiSetup_Now();
    inFlight.push_back({id, callback, user});
    const bool queued = llmWorker().Submit([id, request, setup = std::move(setup)](
                                               const std::atomic<bool>& stop) -> BackgroundWorker::Completion {
        auto log = std::make_shared<std::vector<std::string>>();
        std::string phrase, rejected;
        if (request.canary != kRequestCanary)
            log->push_back("Vorlane:LLM: Worker: request canary mismatch, dropping request");
        else
            phrase = workerPhrase(request, setup, stop, log.get(), &rejected);
        return [id, phrase, rejected, log] {
            for (const std::string& l : *log) devLog("%s", l.c_str());
            if (!rejected.empty()) {
                char line[320];
                std::snprintf(line, sizeof line,
                              "Vorlane:LLM: the model's wording was not used (%.200s); the controller's own text is",
                              rejected.c_str());
                WriteLogLine(line);
            }
            deliver(id, phrase);
        };
    });
    // No worker takes it: the message keeps its own text at once.
    if (!queued) deliver(id, "");
}

void LLM_ProcessQueueMainThread() {
    BackgroundWorker& worker = llmWorker();
    worker.Drain();
    // Nothing outstanding while answers are awaited: the worker was stopped and dropped
    // their jobs.
    if (!inFlight.empty() && worker.Outstanding() == 0) releaseOrphans();
}

bool LLM_HoldsMessages() {
    for (const InFlight& f : inFlight) {
        if (f.callback != LLM_StashCallback || !f.user) continue;
        const auto* s = static_cast<const LLMStash*>(f.user);
        if (stashIntact(s) && s->generation == generation) return true;
    }
    return false;
}

void LLM_StashCallback(const char* phrase, void* user) {
    if (!user) return;
    auto* stash = static_cast<LLMStash*>(user);
    if (!stashIntact(stash)) {
        delete stash;
        devLog("Vorlane:LLM: GenericCallback: stash canary mismatch, dropping message");
        return;
    }
    if (stash->generation != generation) {
        delete stash;
        devLog("Vorlane:LLM: GenericCallback: stale generation, dropping message");
        return;
    }
    messaggio& m = stash->message;
    if (m.id == 790 && std::strcmp(m.src, "Tower_RunwayVacated") == 0) {
        const pilot& f = pilotObj;
        const double ground = f.arrivalAirport.groundFrequency;
        const int onGroundFreq = ground != 0.0 && ground == f.actualFrequency ? 1 : 0;
        const int phase = static_cast<int>(f.flightPhase);
        if (phase > 4 || f.targetRunwayVacated == 1 || onGroundFreq || f.serviceTerminated) {
            devLog(
                "Vorlane:LLM: GenericCallback: DROP stale Tower_RunwayVacated targetVacated=%d onGroundFreq=%d "
                "phase=%d serviceTerminated=%d",
                f.targetRunwayVacated, onGroundFreq, phase, f.serviceTerminated ? 1 : 0);
            delete stash;
            return;
        }
    }
    if (phrase && LLM_ValidatePhrase(phrase, stash->context)) {
        CopyText(m.text, sizeof m.text, phrase);
        m.busy = isSpeechActivated ? static_cast<int>(std::strlen(m.text) / 7) : 3;
    }
    pipeline.enqueue(m);
    delete stash;
}

void LLM_Shutdown() {
    llmWorker().Stop();
    // Answers that can no longer come: their messages keep their own text.
    releaseOrphans();
}

void LLM_IncrementGeneration() { ++generation; }

bool LLM_WaitIdle(long limitMs) {
    const bool idle = llmWorker().WaitIdle(limitMs);
    LLM_ProcessQueueMainThread();
    return idle && inFlight.empty();
}
