#include "base/FirstFrameState.h"

bool alreadyChecked = false;
int flightLoadWaitFrames = 0;
XPLMDataRef actualFrequencyRef = nullptr;
XPLMDataRef acfNameRef = nullptr;
char byteVals[160] = {};
char acfName[60] = {};
char actualAptICAO[10] = {};
