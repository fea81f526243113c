// Readers of an optional outside traffic provider: another plugin that publishes, under
// "traffic/intent/", "traffic/capability/" and "traffic/reservations/", what the AI
// traffic around the user intends. Each group is cached and read again only when the
// provider's sequence number for it changes; a group whose datarefs are missing, or that
// publishes a spec_version other than 1, reads as empty and is looked up again on the next
// refresh, so a provider loaded later is picked up.
//
// Everything here needs traffic-provider support (gEnableTrafficProviderSupport); with it
// off every reader answers empty. The intent slots reach the subsystems below through
// VFT_GetIntentSlots (base/AutoFlyLink.h), connected to TrafficProvider_IntentSlots.
//
// Main thread only.
#pragma once

#include "base/AutoFlyLink.h"

// One reservation line of the provider: eight '|'-separated fields.
struct VFTReservation {
    char callsign[12] = {};
    char name[24] = {};
    char text[96] = {};
    float etaFrom = 0.0f;  // field 4, "eta=FROM..TO"
    float etaTo = 0.0f;
    float at = 0.0f;   // field 5, "at=N"
    float hdg = 0.0f;  // field 6, "hdg=N"
    double value7 = 0.0;
    double value8 = 0.0;
};

constexpr int kVFTMaxSlots = 64;         // slots 0..63 of the provider's arrays
constexpr int kVFTMaxReservations = 96;  // records kept of the reservations text
// The reservations text is read into a buffer of this many bytes (the last one the
// terminating zero), whatever size the provider announces.
constexpr int kVFTReservationsTextCap = 32768;

// Forgets every handle and empties the three caches (sequence numbers back to -1).
void VFT_Init();
// Forgets the intent handles and empties the intent cache.
void VFT_Shutdown();
// Refreshes the capability flags, then the intent cache.
void TrafficProvider_Tick();
// Refreshes the intent cache and copies the active slots 1..63, in slot order, into slots
// (at most capacity records; none when slots is null or capacity <= 0). Returns the number
// of active slots, which may exceed capacity: callers clamp before indexing.
int TrafficProvider_IntentSlots(VFTIntentSlot* slots, int capacity);
// Refreshes the reservations and copies the first min(capacity, count) into out. Returns
// the number cached, which may exceed capacity.
int VFT_GetReservations(VFTReservation* out, int capacity);
// The TCAS slot of a callsign: 0 for the user's own callsign, -1 for none (null, empty or
// unknown).
int VFT_LookupSlotByCallsign(const char* callsign);
// The provider's taxi state and runway role codes as words ("none" for unknown codes).
const char* VFT_TaxiStateName(int taxiState);
const char* VFT_RunwayRoleName(int runwayRole);

// Parses a reservations text into at most capacity records; returns how many. Lines and
// fields are separated by runs of '\n' and '|'; a line of fewer than 8 fields is skipped.
int VFT_ParseReservations(const char* text, VFTReservation* out, int capacity);
