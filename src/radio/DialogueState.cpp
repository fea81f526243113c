#include "radio/DialogueState.h"

bool frequenzaLibera = false;
bool firstCallToThisCenter = false;
