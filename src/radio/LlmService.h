// Language-model phrase rephrasing service.
#pragma once

class pilot;
struct messaggio;

// True when a local inference engine is built in; this build has none.
bool LLM_LocalBackendAvailable();

// Starts the language-model service for the configured backend.
void LLM_Init();

// Offers a controller message for rephrasing; true when the service took it over and
// will queue it itself later (ATCPipeline::enqueue), false when the caller queues it.
bool LLM_DispatchEnhance(pilot* flight, messaggio& message, const char* source);

// Hands the worker's finished results to their callbacks; main thread, every frame.
void LLM_ProcessQueueMainThread();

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
// The catalogue row of selectedModelIndex.
const LlmModel& LLM_GetSelectedModel();

// At plugin stop: stops the worker and joins its thread when one runs.
void LLM_Shutdown();
// Results of requests made before this call are dropped when they arrive.
void LLM_IncrementGeneration();
