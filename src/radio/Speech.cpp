// Speech output is not built yet: these entry points do nothing and report failure.
#include "radio/Speech.h"

int azureReturnCode = 0;

void init_sound() {}

bool getAzureToken() { return false; }

void CambiaVoceRandom() {}
