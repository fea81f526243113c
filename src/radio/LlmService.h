// Language-model phrase rephrasing service.
//
// The message pipeline offers every controller message to LLM_DispatchEnhance. With the
// Gemini backend on, the service keeps the message (its stash) on the main thread and hands
// a copy of its facts to the language-model worker (a BackgroundWorker), which asks the
// model for a new wording, checks it against the message's own text and hands the answer
// back. The main thread then queues the message with the new wording, or with its own text
// when anything went wrong. Every message taken over reaches the queue exactly once, unless
// a reset began a new flight since (then it is dropped with its answer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class pilot;
struct messaggio;

// The facts of one rephrasing; texts NUL-terminated, 0 or empty: not given.
struct LLMContext {
    char callsign[48];
    char airport[8];
    char airportName[64];
    char runway[8];
    char sid[16];
    char star[16];
    char destination[8];
    char destinationName[64];
    int32_t altitude;  // FL
    int32_t squawk;
    int32_t qnh;  // hPa
    int32_t windHeading;
    int32_t windSpeed;
    int32_t windGust;
    int32_t visibility_m;
    int32_t ceiling_ft;
    float temperatureC;  // not sent to the model
    char timeOfDay[16];
    char messageType[32];
    char frequencyHandoff[64];
    char templatePhrase[512];  // the message text, with its spoken-text markup
    char additionalInfo[256];
};

// Called once on the main thread with the phrase (null: keep the message's own text).
using LLMCallback = void (*)(const char* phrase, void* user);

// True when a local inference engine is built in; this build has none.
bool LLM_LocalBackendAvailable();

// Starts the language-model service for the configured backend.
void LLM_Init();

// Offers a controller message for rephrasing; true when the service took it over and
// will queue it itself later (ATCPipeline::enqueue), false when the caller queues it.
bool LLM_DispatchEnhance(pilot* flight, messaggio& message, const char* source);

// Queues a request; callback runs exactly once on the main thread, with a phrase or null.
void LLM_RequestPhrase(const LLMContext& context, LLMCallback callback, void* user);

// Hands the worker's finished results to their callbacks; main thread, every frame.
void LLM_ProcessQueueMainThread();

// True while the service holds a message of the current flight that is not queued yet:
// the radio stays busy meanwhile.
bool LLM_HoldsMessages();

// The phrase check: same spoken-text markup, no fact, number or term the template lacks,
// one line of plain text, and the controller's instructions in the controller's order with
// each value bound to the same instruction (SpokenInstructions.h): politeness, filler and the
// callsign's place may change, nothing else.
bool LLM_ValidatePhrase(const char* phrase, const LLMContext& context);
// Why the phrase fails the check (a short text), or empty when it passes.
std::string LLM_PhraseProblem(const char* phrase, const LLMContext& context);
// The spans of text between pairs of marker, markers included, longer than 2 characters.
std::vector<std::string> LLM_MarkerSpans(const char* text, char marker);
// The message type the model is told for a message id.
const char* LLM_MessageType(int messageId);
// The context the dispatch fills for a message of flight.
LLMContext LLM_BuildContext(const pilot& flight, const messaggio& message);

// The callback of every dispatched message: queues it with the phrase (or its own text).
void LLM_StashCallback(const char* phrase, void* stash);

// Status of the local model: idle, downloading, ready or failed.
enum LlmModelStatus { kLlmModelIdle = 0, kLlmModelDownloading = 1, kLlmModelReady = 2, kLlmModelFailed = 5 };
int LLM_GetModelStatus();
// Download progress 0..1; -1 after a failed download.
float LLM_GetDownloadProgress();
// One row of the local-model catalogue.
struct LlmModel {
    const char* id;
    const char* displayName;
    const char* fileName;
    const char* url;
    const char* promptFamily;
};
constexpr int kLlmModelCount = 3;
extern const LlmModel availableModels[kLlmModelCount];
// The catalogue row of selectedModelIndex (an index outside the catalogue is set to 0).
const LlmModel& LLM_GetSelectedModel();
bool LLM_IsSelectedModelDownloaded();
bool LLM_IsModelDownloaded();
bool LLM_IsModelIndexDownloaded(int index);
// Starts the download of the selected model into llm/ (nothing while one runs).
void LLM_StartModelDownload();
void LLM_CancelModelDownload();
// The plugin's folder (ending in its separator), worked out on first use; empty when unknown.
const std::string& LLM_PluginFolder();
std::string LLM_PluginFilePath(const char* relativeName);
// Tests: the folder is worked out again at its next use (another simulated X-Plane).
void LLM_ForgetPluginFolder();
// Where the model files come from and the environment that replaces it (tests, demo).
constexpr const char* kModelBaseUrlEnv = "VORLANE_MODEL_BASE_URL";
constexpr const char* kModelCaFileEnv = "VORLANE_MODEL_CA_FILE";

// At plugin stop: stops the worker and joins its thread when one runs.
void LLM_Shutdown();
// Results of requests made before this call are dropped when they arrive.
void LLM_IncrementGeneration();

// Tests and tools, never from a frame: wait until the rephrasing worker (or the model
// download) has handed back everything (at most limitMs), running the results; true when idle.
bool LLM_WaitIdle(long limitMs);
bool LLM_WaitDownloadIdle(long limitMs);
// The model status, set by the service's start-up and by the download.
void LLM_SetModelStatus(int status);
