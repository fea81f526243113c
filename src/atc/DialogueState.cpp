#include "atc/DialogueState.h"

bool frequenzaLibera = false;
bool firstCallToThisCenter = false;
