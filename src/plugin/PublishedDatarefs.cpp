#include "plugin/PublishedDatarefs.h"

#include "autofly/AutoFlyServices.h"
#include "base/EntryGuard.h"
#include "base/Pilot.h"
#include "enroute/NavigationCheck.h"

#include <algorithm>
#include <cstring>

XPLMDataRef customDatarefRadioInUse = nullptr;
XPLMDataRef customDatarefRadioFacility = nullptr;
XPLMDataRef customDatarefOwnshipCallsign = nullptr;

int GetDataiCallback(void*) { return Data1; }
void SetDataiCallback(void*, int value) { Data1 = value; }
int GetDataiCallback2(void*) { return Data3; }
void SetDataiCallback2(void*, int value) { Data3 = value; }

int GetOwnshipCallsignCallback(void*, void* out, int offset, int maxLength) {
    const char* callsign = pilotObj.nomeVolo;
    const int length = static_cast<int>(strnlen(callsign, sizeof pilotObj.nomeVolo - 1)) + 1;
    if (!out) return length;
    if (offset < 0 || offset >= length || maxLength <= 0) return 0;
    const int n = std::min(maxLength, length - offset);
    std::memcpy(out, callsign + offset, static_cast<size_t>(n));
    return n;
}

namespace {
XPLMDataRef registerInt(const char* name, XPLMGetDatai_f get, XPLMSetDatai_f set) {
    return XPLMRegisterDataAccessor(name, xplmType_Int, 1, get, set, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

void PublishedDatarefs_Register() {
    customDatarefRadioInUse =
        registerInt("Vorlane/radio_in_use", VORLANE_GUARDED(GetDataiCallback), VORLANE_GUARDED(SetDataiCallback));
    registerInt("Pellwick/radio_in_use", VORLANE_GUARDED(GetDataiCallback), VORLANE_GUARDED(SetDataiCallback));
    customDatarefRadioFacility = registerInt("Vorlane/radio_facility_id", VORLANE_GUARDED(GetDataiCallback2),
                                             VORLANE_GUARDED(SetDataiCallback2));
    registerInt("Pellwick/radio_facility_id", VORLANE_GUARDED(GetDataiCallback2), VORLANE_GUARDED(SetDataiCallback2));
    customDatarefOwnshipCallsign = nullptr;
    if (gEnableTrafficProviderSupport)
        customDatarefOwnshipCallsign = XPLMRegisterDataAccessor(
            "vorlane/ownship/callsign", xplmType_Data, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, VORLANE_GUARDED(GetOwnshipCallsignCallback), nullptr, nullptr, nullptr);
}
