// The clearance back-channel: where the ATC handlers publish the clearances they give to a
// traffic slot of the outside provider. The channel is never enabled, so every publish is
// without effect; the callers go on regardless.
//
// Main thread only.
#pragma once

void Clearance_Init();
// When enabled: drops what it registered and empties the record.
void Clearance_Shutdown();
void Clearance_PublishHeading(int slot, float heading, int turn, int reserved);
void Clearance_PublishAltitude(int slot, float altitude, float second, int reserved);
void Clearance_PublishDiscrete(int slot, const char* runway, const char* route, int a, int b, int c, int d,
                               const char* fixName, float fixLatitude, float fixLongitude);

// The record, for the tests: the channel enabled or not, and what it holds.
struct ClearanceBackChannelView {
    bool enabled;
    int sequence;
    const char* runway;
    const char* route;
    const char* fixName;
};
ClearanceBackChannelView Clearance_View();
// Tests only: enables or disables the channel and sets its counter.
void Clearance_SetForTest(bool enabled, int sequence);
