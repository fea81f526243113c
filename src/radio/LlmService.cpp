#include "radio/LlmService.h"

bool LLM_LocalBackendAvailable() { return false; }
