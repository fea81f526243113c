// Speech output: OpenAL set-up, the cloud speech-service token and the ATC voice choice.
#pragma once

// Creates an OpenAL device and context when no context is current.
void init_sound();
// Blocking request for a speech-service access token; true when one was stored.
bool getAzureToken();
// Picks a random ATC voice other than the last one chosen.
void CambiaVoceRandom();

// Result of the last token request at start-up.
extern int azureReturnCode;
