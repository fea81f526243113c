// The datarefs the plugin publishes for other plugins and tools.
#pragma once

#include "XPLMDataAccess.h"

extern XPLMDataRef customDatarefRadioInUse, customDatarefRadioFacility, customDatarefOwnshipCallsign;

int GetDataiCallback(void* refcon);
void SetDataiCallback(void* refcon, int value);
int GetDataiCallback2(void* refcon);
void SetDataiCallback2(void* refcon, int value);
// The pilot's callsign with its terminating zero byte (a single zero byte when empty).
int GetOwnshipCallsignCallback(void* refcon, void* out, int offset, int maxLength);

// Registers "Vorlane/..." and "Pellwick/..." radio datarefs, and the callsign dataref
// only with traffic-provider support.
void PublishedDatarefs_Register();
