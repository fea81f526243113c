// Notices that the aircraft was moved on the ground (a new position chosen in the
// simulator, a restored snapshot, a repositioning tool) and throws away the taxi state that
// no longer fits; after a taxi clearance or with the automated flight engaged it chooses the
// departure runway again and rebuilds the route from the new position.
#pragma once

class pilot;

class TeleportWatch {
public:
    // A ground jump longer than this is a teleport.
    static constexpr double kJumpMeters = 120.0;

    // One check of the flight's position against the last one seen.
    void Check(pilot* flight);

private:
    // True, with its log line, when a ground jump is the plugin's own doing or happens during
    // runway work that must keep the route: a taxi skip of the automated flight, the
    // take-off runway entry at its ready point, the landing roll, an active runway crossing.
    bool isExpectedJump(pilot* flight, double jumpMeters);
    void remember(double lat, double lon);

    bool haveLast_ = false;
    double lastLat_ = 0.0;
    double lastLon_ = 0.0;
};

// The route from where the aircraft now stands, with its guide lights and crossings: laid
// after a teleport once its searches, spread over frames, end.
void TeleportWatch_RebuildGuide(pilot* flight);

// The plugin's watch: its last position lives for the whole run and survives the flight
// reset, so the first check after a reset compares with the position before it.
extern TeleportWatch teleportWatch;
