#include "radio/LlmService.h"

bool LLM_LocalBackendAvailable() { return false; }

// The language-model service is not built yet: no backend is started.
void LLM_Init() {}
