// Language-model phrase rephrasing service.
#pragma once

// True when a local inference engine is built in; this build has none.
bool LLM_LocalBackendAvailable();

// Starts the language-model service for the configured backend.
void LLM_Init();
