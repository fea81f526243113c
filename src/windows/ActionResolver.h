// The action resolver: the next step the automated pilot (or a user's shortcut) may take in
// a runway dialog that waits for its confirmation, and taking it. Main thread only.
#pragma once

#include <cstdint>

class pilot;

enum class NextActionType : int32_t { None = 0, DepartureRunwayConfirm = 1, ArrivalRunwayConfirm = 2 };
enum class ActionActor : int32_t { User = 0, AutoFly = 1 };
struct NextAction {
    NextActionType type = NextActionType::None;
    char label[64] = {};
    char reason[128] = {};
};
const char* ActionResolver_TypeName(NextActionType type);
bool ActionResolver_GetNext(pilot* flight, ActionActor actor, NextAction* action);
bool ActionResolver_Execute(pilot* flight, ActionActor actor, NextAction* action);
