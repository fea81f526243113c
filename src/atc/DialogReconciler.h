// The dialog reconciler: keeps the radio box's request buttons in step with the flight.
// On every navigation run and every COM change it works out which request fits now (the
// intent) and a signature of the flags the buttons depend on; when either differs from
// what is shown, the shown action entry is removed and a new one built. The action
// resolver, through which the automated pilot confirms a waiting runway dialog, is the
// runway dialogs' (windows/ActionResolver.h). Main thread only.
#pragma once

#include <cstdint>

#include "base/AirportModel.h"
#include "base/Pilot.h"

enum class DialogIntent : int32_t {
    None = 0,
    DeliveryClearance = 1,
    GroundDeparture = 2,
    TowerDeparture = 3,
    CenterFileFlightPlan = 4,
    CenterInitialCall = 5,
    ApproachInitialCall = 6,
    TowerArrival = 7,
    GroundArrival = 8,
    GroundCrossingRequest = 9,
    GroundCrossingVacated = 10,
    ParkingMapModal = 11,
};

// The wanted request with the geometry and controller label handed to the entry builder.
struct DialogIntentResult {
    DialogIntent intent = DialogIntent::None;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const char* label = "None";
};

// "None" .. "ParkingMapModal"; "Unknown" outside the enumeration.
const char* DialogIntentName(DialogIntent intent);
// True while the radio is busy, a message waits or a readback is pending, or a planning
// or runway window is open: the reconciler then changes nothing.
bool DialogReconciler_Blocked();
DialogIntentResult ComputeDialogIntent();
uint64_t ComputeButtonSignature();
// The crossing may be requested: hold-short reached, not cleared nor held, a take-off
// entry only when it needs a clearance, earlier crossings vacated and the aircraft
// within 30 m of its nearest stop point.
bool DialogReconciler_CrossingRequestReady(const pilot::runwayCrossing& crossing, bool earlierAllVacated);
// The intent of the entry shown now.
DialogIntent DialogReconciler_CurrentIntent();
// Makes the next reconciliation rebuild the request buttons.
void DialogReconciler_ForceReeval();
// Brings the request buttons in step with the flight now.
void DialogReconciler_Tick();
// Nothing shown, nothing closed, no re-evaluation pending: the state at load.
void DialogReconciler_Reset();
// What shows the parking map for a manual parking choice after landing (a screen,
// windows/ParkingMap.h, above the ATC): start-up connects it (plugin/Hooks.cpp); while
// unconnected the reconciler still records the map as shown and waits for the choice.
void DialogReconciler_SetParkingMapOpener(void (*show)(const Parser& airport));
