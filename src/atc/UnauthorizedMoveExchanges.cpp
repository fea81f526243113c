#include "atc/UnauthorizedMoveExchanges.h"

#include "core/Log.h"

namespace {
constexpr const char* kTag = "UnauthorizedMoves";
}

void Tower_UnauthorizedTakeoffReadBack(pilot*) { LogDebug(kTag, "take-off readback: exchange not built yet"); }

void Tower_UnauthorizedTakeoffSayAgain(pilot*) { LogDebug(kTag, "take-off say again: exchange not built yet"); }

void Ground_UnauthorizedCrossingReadBack(pilot*) { LogDebug(kTag, "crossing readback: exchange not built yet"); }

void Ground_UnauthorizedCrossingSayAgain(pilot*) { LogDebug(kTag, "crossing say again: exchange not built yet"); }
