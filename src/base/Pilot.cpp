#include "base/Pilot.h"
#include "base/FixedText.h"

#include <cstring>

pilot pilotObj;

pilot::pilot() {
    // Every other member starts from its declared default: lists and texts empty,
    // numbers and flags 0, distanzaDestinazioneTotale -1, headingAnnounceDelayAP 12,
    // weatherDeviation with its -1 indices and 8 nm cell radius, flightPhase Departure.
    AutoFlyOperationalState_Init(autoFlyOps);
    autoFlyOpsPending = false;
    autoFlyOpsTimer = 0.0f;
}

pilot::~pilot() = default;

void pilot::SetPilotName(const char* name) { CopyText(nomeVolo, name); }

void pilot::SetData(float newLat, float newLon, const char* callsign) {
    CopyText(nomeVolo, callsign);

    heading = 0.0f;
    speed = 0.0f;
    vSpeed = 0.0f;
    kias = 0.0f;
    magneticVariation = 0.0f;
    lastInstructionTime = 0.0f;
    lastLandingInfoTime = 0.0f;

    lat = newLat;
    lon = newLon;

    // The backup plan, the procedure lists and the runway crossings stay.
    FlightPlan.clear();
    taxiPoints.clear();

    actualFlightPlanIndex = 0;
    actualFrequency = 0.0;
    frequenzaObiettivo = 0.0;
    flightPhase = FlightPhase::Departure;
    AutoFlyOperationalState_Init(autoFlyOps);
    autoFlyOpsPending = false;
    autoFlyOpsTimer = 0.0f;

    // Runway slots: only these fields are cleared; the others keep their values.
    RunwayDeparture.id = 0;
    RunwayDeparture.name[0] = '\0';
    RunwayDeparture.lat = 0.0f;
    RunwayDeparture.lon = 0.0f;

    RunwayArrival.id = 0;
    RunwayArrival.name[0] = '\0';
    RunwayArrival.lat = 0.0f;
    RunwayArrival.lon = 0.0f;
    RunwayArrival.heightft = 0.0f;
    RunwayArrival.orderID = 0;
    RunwayArrival.landingType = 0;

    RunwayParking.id = 0;
    RunwayParking.name[0] = '\0';
    RunwayParking.lat = 0.0f;
    RunwayParking.lon = 0.0f;
    RunwayParking.heightft = 0.0f;
    RunwayParking.heading = -1.0f;

    headingToTarget = 0.0f;
    turnDirectionText.clear();
    nameOfTarget.clear();
    clearedSID.clear();

    lastDistanceToActWP = 0.0f;
    vNavActivated = 0;
    isInHolding = 0;
    holdingHeading = 0;
    holdingUntil = 0.0f;
    todReached = 0;
    isRadioBusy = 0;
    roll = 0.0f;
    actualNick = 0.0f;
    alt = 0.0f;
    altezzaDiscesaFeet = 0;
    agl = 0.0f;
    wasAtManualFL = 0;
    lastCenterExchangeTime = 0.0f;

    isFPFiled = 0;
    engineRunning = 0;
    clearedToLand = 0;
    squawk = 0;
    CopyText(departureRunway, "    ");
    isIFRCleared = 0;
    isIFRRequested = 0;
    isPBApproved = 0;
    isPushedBack = 0;
    isEngStartApproved = 0;
    isTaxiingApproved = 0;
    clearedToTakeOff = 0;
    clearanceRequestedOnGround = 0;

    isOnHoldingPoint = 0;
    takeoffTrafficHold = false;
    lineUpAndWaitActive = false;
    lineUpWaitForTraffic = false;
    autoFlyLandingCaptured = false;
    currentCrossingIndex = -1;
    isRunwayChange = false;
    targetAirportTowerInitialCallDone = 0;
    finalDescentTargetFeet = 0;
    lastMinSpeedKnots = 0;
    lastReduceSpeedKnots = 0;
    preferedDepRwyID = 0;
    preferedArrRwyID = 0;
    pushbackRetryTime = 0.0f;
    pushbackRetryValue = 0;
    arrAirportHeightFt = 0.0f;
    isAcfLinedUp = 0;
    targetRunwayVacated = 0;
}
