#include "radio/LlmService.h"

bool LLM_LocalBackendAvailable() { return false; }

// The language-model service is not built yet: no backend is started, no request is ever
// queued, and with no local engine no model is ever downloaded.
void LLM_Init() {}

// Without a backend nothing is taken over: the pipeline queues every message itself.
bool LLM_DispatchEnhance(pilot*, messaggio&, const char*) { return false; }

void LLM_ProcessQueueMainThread() {}

int LLM_GetModelStatus() { return kLlmModelIdle; }

float LLM_GetDownloadProgress() { return 0.0f; }

// The catalogue arrives with the model download; until then the selection names no model.
const LlmModel& LLM_GetSelectedModel() {
    static const LlmModel none = {"", "", "", "", ""};
    return none;
}

// No worker runs and no request is ever outstanding.
void LLM_Shutdown() {}
void LLM_IncrementGeneration() {}
