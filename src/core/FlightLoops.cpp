// The loops' work (the conflicting-plugin check, the ground checks, the teleport watch,
// the language-model queue and download status, the traffic self-test) lands with the
// subsystems it drives; until then each loop stops itself after its first call.
#include "core/FlightLoops.h"

float ConflictingPluginCheckFlightLoop(float, float, int, void*) { return 0; }
float GroundChecksFlightLoop(float, float, int, void*) { return 0; }
float TeleportWatchFlightLoop(float, float, int, void*) { return 0; }
float LlmQueueFlightLoop(float, float, int, void*) { return 0; }
float LlmDownloadStatusFlightLoop(float, float, int, void*) { return 0; }
float TrafficAutotestFlightLoop(float, float, int, void*) { return 0; }
