// pilot: the one flight object (global pilotObj). It holds the whole state of the
// user's flight: the procedure lists, the two airport models, the runway choices, the
// flight plan, the aircraft's position and speeds, the radio frequencies, the clearance
// and phase flags of the ATC dialogue and the working state of the en-route controllers
// and of the automated flight.
//
// The class only owns and initialises that state: the constructor builds the empty
// flight, SetData is the per-flight reset, and the subsystems read and write the
// members directly. Member names are also the keys of the flight-state snapshot, so they
// must not be renamed.
//
// Conventions: an "int flag" holds 0 or 1; times are simulator elapsed seconds (float);
// latitudes and longitudes are degrees; altitudes feet unless the name says otherwise;
// distances nautical miles; frequencies whole kHz held in doubles (118.700 MHz = 118700).
// Fixed character arrays are always written cut to their size less one and terminated.
//
// Each member group below has a title and names the area (src/<area>/) that writes it;
// where a global of the same name exists, its comment says which one is authoritative.
// The records it holds by value (the airport model, the working blocks of the weather
// deviation, the heading controller and the automated flight) are declared beside it in
// base/, so that every subsystem may use the flight object; their own subsystems write them.
//
// Main thread only. The object is never copied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/AirportModel.h"
#include "base/AutoFlyOperationalState.h"
#include "base/FlightPhase.h"
#include "base/HeadingControllerState.h"
#include "base/WeatherDeviationState.h"

class pilot {
public:
    // A runway slot (departure runway, arrival runway, or the arrival parking position).
    struct runwayInfo {
        int id = 0;         // 0 for none (parking number in the parking slot)
        char name[8] = {};  // runway designator (parking name)
        float lat = 0.0f;
        float lon = 0.0f;
        float heightft = 0.0f;  // elevation
        int orderID = 0;
        int landingType = 0;           // 4 ILS, 5 localizer
        float thresholdMeters = 0.0f;  // displaced-threshold length
        float heading = 0.0f;          // degrees; -1 for none
        int ilsFrequency = 0;
        float ilsCourse = 0.0f;
    };

    // One flight-plan entry.
    struct flightPlanLoc {
        std::string name;  // fix ident
        float lat = 0.0f;
        float lon = 0.0f;
        // Leg: 0 departure airport, 1 SID, 2 enroute, 3 STAR, 4 approach or pattern
        // corner, 5 final or ILS, 6 arrival runway.
        int order = 0;
        int fl = 0;      // planned level
        int flSrc = 0;   // why that level was chosen
        int rest = 0;    // altitude restriction
        char restT = 0;  // its type character
        int spd = 0;     // speed restriction
        char spdT = 0;   // its type character
        int flags = 0;
        int nav = 0;  // navaid type, as the simulator's nav database numbers it
        bool forced = false;
    };

    // One SID or STAR found by the procedure search (both lists share the layout).
    struct sid {
        std::string name;     // procedure name
        std::string altName;  // second name (the search stores the name in both)
        double lat = 0.0;
        double lon = 0.0;
        bool routeMatch = false;  // the procedure matches the filed route
    };
    using star = sid;

    // One fix of a SID or STAR, tagged with the index of its procedure.
    struct sidFix {
        int procIndex = 0;  // index in sids / stars
        std::string procText1;
        std::string procText2;
        std::string procText3;
        std::string procText4;
        double lat = 0.0;
        double lon = 0.0;
        int fl = 0;
        int rest = 0;    // altitude restriction
        char restT = 0;  // its type character
        int spd = 0;     // speed restriction
        char spdT = 0;   // its type character
    };
    using starFix = sidFix;

    // One point of the flight's taxi route.
    struct linePoint {
        int id = 0;          // the taxi node's indexInFeature
        int index = 0;       // the taxi node's index in the airport model
        float value = 0.0f;  // the node's route-search distance
        std::string name;    // taxiway name
        int group = 0;
        double lat = 0.0;
        double lon = 0.0;
        std::vector<int32_t> list1;  // empty when the point is appended
        std::vector<int32_t> list2;  // empty when the point is appended
    };

    // One runway that the taxi route crosses or enters.
    struct runwayCrossing {
        std::string name;        // runway designator
        int routeIndex = 0;      // index in taxiPoints of the segment meeting the runway
        int guideIndex = -1;     // index of the hold-short bar in the guide line, -1 until placed
        float centerLat = 0.0f;  // a point on the runway centre line
        float centerLon = 0.0f;
        float runwayHeading = 0.0f;  // true heading, degrees
        double holdShortLat = 0.0;   // hold-short bar, 0 until placed
        double holdShortLon = 0.0;
        double isectLat = 0.0;  // where the route meets the centre line
        double isectLon = 0.0;
        double distHoldShort = 999.0;  // last distance from the aircraft to the bar, nm
        bool approachConf = false;
        bool holdShortReached = false;
        bool dialogShown = false;
        bool crossingCleared = false;
        bool enteredRunway = false;
        bool touchedCL = false;
        bool runwayVacated = false;
        bool vacatedReported = false;
        bool isTakeoffRunwayEntry = false;  // the entry onto the departure runway
        int entrySign = 0;                  // side entered from: -1, +1, 0 not yet known
        bool trafficHold = false;           // the clearance waits for landing traffic
        bool towerHandoffAsked = false;     // AutoFly asked for the tower at this hold
    };

    // Builds the empty flight (see the member defaults; autoFlyOps is cleared by its own
    // initialiser).
    pilot();
    virtual ~pilot();

    pilot(const pilot&) = delete;
    pilot& operator=(const pilot&) = delete;

    // The per-flight reset, run by the main tick on the first frame after start-up and
    // after every reset, with the aircraft position and the tail number. A null callsign
    // gives an empty nomeVolo. Clears only the per-flight state listed in Pilot.cpp;
    // everything else (route text, planned level, airports, procedure lists, backup plan,
    // center frequency, controller state...) is left to the plugin reset and its owners.
    void SetData(float lat, float lon, const char* callsign);

    // Copies the callsign text into nomeVolo (at most 39 characters; null gives "").
    void SetPilotName(const char* name);

    // List operations (PilotLists.cpp). Each copies its arguments into a new record
    // appended at the end of its list; fields without an argument are zero or empty.
    // Flight-plan entries: flSrc 0, flags 0, forced false. Every entry is kept, also one
    // on the equator or the prime meridian (latitude or longitude exactly 0).
    void AddToFlightPlan(float lat, float lon, std::string name, int order, int nav, int fl, int rest, char restT,
                         int spd, char spdT);
    void AddToFlightPlanBackup(float lat, float lon, std::string name, int order, int nav, int fl, int rest, char restT,
                               int spd, char spdT);
    void AddSid(const char* name, const char* altName, float lat, float lon, bool routeMatch);
    void AddStar(const char* name, const char* altName, float lat, float lon, bool routeMatch);
    void AddSidFix(int procIndex, std::string text1, std::string text2, std::string text3, std::string text4, float lat,
                   float lon, int fl, int rest, char restT, int spd, char spdT);
    void AddStarFix(int procIndex, std::string text1, std::string text2, std::string text3, std::string text4,
                    float lat, float lon, int fl, int rest, char restT, int spd, char spdT);
    void AddTaxiPoint(int id, int index, float value, std::string name, int group, double lat, double lon);

    // Rebuilds FlightPlan from the route text pianoDiVolo: every word whose ident (the
    // part before its first '.') the navaid search finds becomes an enroute entry (order
    // 2), each searched near the entry before it; words it does not find are dropped
    // with a developer log line. actualFlightPlanIndex becomes 0. flight gives the
    // aircraft position for the first search (this object when null).
    void AnalyzeFlightPlan(pilot* flight);

    // With the exportGeoJSON setting on, writes FlightPlan as a GeoJSON FeatureCollection
    // of points to geojson/FlightPlan.geojson (names JSON-escaped, coordinates with 7
    // decimals). Nothing, and no message, when the file cannot be opened. flight is not
    // used: the object writes its own plan.
    void WriteFlightPlanGeoJSON(pilot* flight);

    // 1. Procedure lists. Written by flightplan (the CIFP SID/STAR search, through the list
    // operations); taxiPoints by taxi (the route search).
    std::vector<sidFix> sidFixes;
    std::vector<starFix> starFixes;
    std::vector<linePoint> taxiPoints;  // the flight's taxi route
    std::vector<sid> sids;
    std::vector<star> stars;
    int16_t numeroDiSidTrovate = 0;
    int16_t numeroDiStarTrovate = 0;
    int16_t selectedSID = 0;
    int16_t selectedSTAR = 0;
    bool realSTARS = false;

    // 2. Airports. Written by flightplan (the File Flight Plan form); depFullName also by plugin
    // (the first-frame set-up) and airport (runway selection).
    std::string depICAO;
    std::string arrICAO;
    std::string arrFullName;
    char depFullName[256] = {};

    // 3. Flight data. alt, temperatureErrorMeters and agl by plugin (the main tick); plannedFL
    // and pianoDiVolo by flightplan and the settings; clearedFL by atc; tdDistance by enroute.
    int plannedFL = 0;  // planned cruise level (settings key FL)
    int clearedFL = 0;  // level last cleared by ATC
    float alt = 0.0f;
    float temperatureErrorMeters = 0.0f;
    int tdDistance = 0;       // top-of-descent distance
    float agl = 0.0f;         // m, the gear's height above the ground (0 standing on it)
    std::string pianoDiVolo;  // route text of the filed plan

    // 4. Runway slots. Departure and arrival by airport (SetMatchingRunway); parking by taxi.
    runwayInfo RunwayDeparture;
    runwayInfo RunwayArrival;
    runwayInfo RunwayParking;  // heading field holds the parking heading

    // 5. Flight plan. Written by flightplan (the route builder, through AddToFlightPlan).
    std::vector<flightPlanLoc> FlightPlan;
    std::vector<flightPlanLoc> FlightPlanBackup;  // enroute copy the route builder rebuilds from

    // 6. Weather deviation. Written by enroute.
    WeatherDeviationState weatherDeviation;

    // 7. Navigation. heading, magneticVariation and groundTrack by plugin (the main tick); the
    // rest by atc (the navigation check) and enroute (the controllers).
    float arrAirportHeightFt = 0.0f;
    int actualFlightPlanIndex = 0;  // fix being flown to
    int needPushBack = 0;
    int parteDaGate = 0;
    float heading = 0.0f;  // magnetic heading: the true heading + magneticVariation
    int vNavActivated = 0;
    float magneticVariation = 0.0f;
    float lastInstructionTime = 0.0f;
    float lastLandingInfoTime = 0.0f;
    float lastDistanceToActWP = 0.0f;
    float headingTarget = 0.0f;  // heading ATC assigned
    int isInHolding = 0;
    int holdingHeading = 0;
    float holdingUntil = 0.0f;
    int todReached = 0;
    bool QuotaIntercILSAnnunciata = false;
    bool approachAnnunciato = false;
    int wasAtManualFL = 0;
    float lastCenterExchangeTime = 0.0f;  // last Center/Approach readback or hand-off
    int isRadioBusy = 0;
    int distanzaDestinazioneTotale = -1;  // remaining route distance; -1 until computed
    int spinnerCounter = 0;               // developer overlay spinner step, 0..19
    int ostacoloMassimoFt = 0;
    float roll = 0.0f;
    float groundTrack = 0.0f;
    // Pilot's last readback of a Center or Approach instruction or hand-off (atc).
    float lastReadbackTime = 0.0f;

    // 8. Frequencies. actualFrequency by plugin (the main tick, from COM1) and atc (hand-offs);
    // the names by atc and radio.
    // actualFrequency has a global twin (base/TickState.h): the global is the authoritative
    // one; the main tick reads COM1 into it and copies it here, and a hand-off that tunes
    // COM1 stores the new value in both.
    double actualFrequency = 0.0;  // tuned COM1
    std::string actualFrequencyName;
    std::string nextFrequencyName;
    std::string handOffTo;

    // 9. Airport models. departureAirport by plugin (the first-frame set-up); arrivalAirport by
    // flightplan when the arrival airport is set.
    Parser departureAirport;
    Parser arrivalAirport;

    // 10. Dialogue flags. Written by atc.
    bool vfrFlight = false;
    bool serviceTerminated = false;
    // The pilot cancelled IFR in the air: the flight goes on under visual rules to the end,
    // with no controller's altitude, heading or direct-to and no Center sector hand-off; only
    // the arrival's frequencies as a VFR arrival has them (Approach, tower, ground).
    bool ifrCancelled = false;
    bool primoHeadingAnnunciato = false;
    bool annuncioVirata = false;
    bool ilsPathCreated = false;
    bool emergencyDeclared = false;

    // 11. Settings kept here (seconds of the heading-announcement delays). Written by base
    // (readSettings) and the Options window.
    int headingAnnounceDelay = 0;
    int headingAnnounceDelayAP = 12;

    // 12. Route progress. Written by atc (the navigation check).
    bool waypointTerminati = false;
    bool prossimoFixTrigged = false;
    bool controllaAltitudine = false;
    int massimaVelRaggiunta = 0;
    float orarioDiDecollo = 0.0f;

    // 13. Procedure state. Written by flightplan (the SID/STAR dialogs and the route builder).
    bool sidSelezionata = false;
    bool starSelezionata = false;
    bool sidFiled = false;
    bool starFiled = false;
    bool pendingILSFlash = false;

    // 14. Arrival and clearances. Written by atc (the phrase handlers); engineRunning by plugin
    // (the main tick, from the first engine every frame).
    // Global twins: isFPFiled (base/FilingState.h) and engineRunning
    // (base/PluginState.h). isFPFiled: filing and the reset set both together and the dialog
    // reconciler raises either to 1 when the other is, so either at 1 means a plan is filed
    // (the teleport watch tests both). engineRunning: this member is authoritative; the
    // global is only cleared by the plane-loaded message and restored by a snapshot.
    int arrivalState = 0;  // 0 not built, 1 waiting for the dialog, 2 built
    int isFPFiled = 0;
    int engineRunning = 0;
    int isIFRCleared = 0;
    int isIFRRequested = 0;
    int isPBApproved = 0;
    int isPushedBack = 0;
    int isEngStartApproved = 0;
    int isTaxiingApproved = 0;
    int clearedToTakeOff = 0;
    int clearanceRequestedOnGround = 0;
    int clearedToLand = 0;
    double frequenzaObiettivo = 0.0;             // frequency to tune for a pending hand-off
    double frequenzaObiettivoHandoffOnly = 0.0;  // the same for a bare hand-off

    // 15. Coarse flight phase. Written by atc (the phrase handlers and the navigation check),
    // enroute (the altitude control), autofly, plugin (the phase watchdog) and SetData.
    FlightPhase flightPhase = FlightPhase::Departure;

    // 16. Automated flight's procedure progress and its provider's two working values.
    // Written by autofly.
    AutoFlyOperationalState autoFlyOps;
    bool autoFlyOpsPending = false;
    float autoFlyOpsTimer = 0.0f;  // seconds

    // 17. Center frequency candidate. Written by airport (the Center frequency lookup).
    double centerCandidateFreq = 0.0;
    char centerCandidateName[64] = {};
    int centerCandidateConfirmCount = 0;

    // 18. Arrival calls. Written by atc.
    int informazioniDiAtterraggioComunicate = 0;
    int informazioniDiAtterraggioComunicateOnDescent = 0;
    int cicloMissed = 0;
    int targetAirportTowerInitialCallDone = 0;
    int targetAirportApproachInitialCallDone = 0;
    // The final instrument descent altitude the next landing hand-off must include (0: none);
    // cleared when the hand-off is read back.
    int finalDescentTargetFeet = 0;
    // Knots of the last minimum-speed and reduce-speed instructions, repeated when the pilot
    // asks again (0: none given).
    int lastMinSpeedKnots = 0;
    int lastReduceSpeedKnots = 0;

    // 19. Pushback retry. Written by atc.
    float pushbackRetryTime = 0.0f;  // a new pushback request is refused before this time

    // 20. Fix tracking. Written by atc (the navigation check); cicloFrequenzaCenter by airport
    // (the Center frequency lookup).
    float ultimaVoltaInDirContraria = 0.0f;
    float ultimaVoltaInCourse = 0.0f;
    int pushbackRetryValue = 0;
    int cicloFrequenzaCenter = 0;  // whole seconds of the last center lookup
    int switchToNextPoint = 0;
    bool switchToNextPointFromUser = false;
    float lastFixSwitchTime = 0.0f;  // last change of the active fix; 0 after a pass by proximity
    float lastSpeedCallTime = 0.0f;  // last speed call of a procedure restriction; 0 for none

    // 21. Autopilot state. Written by atc (the navigation check).
    bool autopilotaAttivo = false;

    // 22. Arrival parking. Written by taxi (the parking assignment).
    std::string finalParkingName;

    // 23. Transponder and departure clearance. Written by atc (the IFR clearance);
    // departureRunway also by airport (SetMatchingRunway).
    int squawk = 0;
    char departureRunway[5] = {};  // "    " (four blanks) after SetData
    std::string clearedSID;

    // 24. Holding point and take-off. Written by taxi (the holding-point checks) and atc
    // (the take-off exchange); plugin (the main tick) clears isOnHoldingPoint on an uncleared take-off.
    int isOnHoldingPoint = 0;
    bool startedOnRunway = false;
    bool unauthorizedTakeoffDetected = false;
    // The take-off hold flags: the clearance is held back (runway traffic, or a
    // line-up-and-wait was issued); the line-up-and-wait was read back; a line-up-and-wait
    // waits for preceding traffic.
    bool takeoffTrafficHold = false;
    bool lineUpAndWaitActive = false;
    bool lineUpWaitForTraffic = false;
    char lineUpPrecedingCallsign[16] = {};  // the departure a line-up waits for

    // 25. Runway crossings of the taxi route. Written by taxi (the route search, the
    // hold-short monitor and the crossing tracking) and atc (the crossing exchange).
    std::vector<runwayCrossing> runwayCrossings;

    // 26. Crossing and runway state. Written by taxi (with the crossing tracking) and
    // atc (with the landing-runway watch).
    int currentCrossingIndex = 0;  // -1 for none after SetData
    bool isRunwayChange = false;
    int isAcfLinedUp = 0;
    int targetRunwayVacated = 0;

    // 27. Callsign. Written by SetData (from the tail number) and flightplan
    // (SetPilotName when a flight is filed).
    char nomeVolo[40] = {};  // callsign text

    // 28. Position and speeds (simulator units). Written by plugin (the main tick).
    double lat = 0.0;
    double lon = 0.0;
    float speed = 0.0f;  // ground speed, m/s
    float trueAirSpeed = 0.0f;
    float vSpeed = 0.0f;  // ft/min
    float kias = 0.0f;
    float actualNick = 0.0f;  // pitch

    // 29. Heading guidance. Written by atc (the navigation check) and enroute (the heading
    // controller).
    float headingToTarget = 0.0f;
    float headingError = 0.0f;
    int destraSinistra = 0;         // turn direction
    std::string turnDirectionText;  // its spoken word
    std::string nameOfTarget;       // fix the heading points to
    // Turn per navigation sample and the heading it was measured from (the heading
    // controller's turn gate reads the first); nothing measures them yet, so both stay 0.
    float angoloDiVirata = 0.0f;
    float headingPrecedente = 0.0f;

    // 30. Preferred runway ids (0 for none). Written by flightplan (the runway dialogs).
    int preferedDepRwyID = 0;
    int preferedArrRwyID = 0;

    // 31. Wind correction and fix announcements. windAngle, windCorrection and
    // windCorrectionActive by base (CalcolaDistanzaCoordinata); the rest by atc (the
    // navigation check).
    bool windCorrectionActive = false;
    bool siAllontanaDalFix = false;
    float aircraftMassKg = 0.0f;  // refreshed every 10 s by the navigation check
    float distanzaMinimaWaypoint = 0.0f;
    float ultimaAnnuncioNuovoFix = 0.0f;
    float windCorrection = 0.0f;  // degrees
    int windAngle = 0;            // whole degrees between wind and course
    std::string windInfoText;     // flight-information overlay text

    // 32. Readings refreshed by the navigation check. Written by atc.
    int windSpeed = 0;             // knots
    int windHeading = 0;           // degrees the wind blows from
    int autopilot_state = 0;       // the simulator's autopilot_state value
    float vnavSwitchValue = 0.0f;  // aircraft-published VNAV switch
    float lnavSwitchValue = 0.0f;  // aircraft-published LNAV switch
    std::string navInfoText;       // second flight-information overlay text

    // 33. On the ground. Written by plugin (the main tick's ground detection).
    int onGround = 0;

    // 34. Landing. Written by atc (the landing-runway watch and the exchanges);
    // autoFlyLandingCaptured set only by autofly.
    bool autoFlyLandingCaptured = false;
    bool landedNotified = false;
    bool actualLandingRunwayDetected = false;
    bool landedOnWrongRunway = false;
    char clearedRunwayName[16] = {};
    bool towerVacateMessageSent = false;
    int landingRunwaySamples[6] = {};      // runway-end indices of the landing-runway samples
    int landingRunwaySampleNext = 0;       // next write position
    int landingRunwaySampleCount = 0;      // 0..6
    float landingRunwaySampleTime = 0.0f;  // time of the last sample
    int landingRollRunwayEnd = -1;         // arrival runway end the wheels touched down on; -1 none

    // 35. Windows to remove. Written by atc.
    bool destroyMissedApproach = false;
    bool distruggereFinestraTower = false;

    // 36. Destination. Written by flightplan (the filed plan) and atc (the navigation check).
    int vertDiff = 0;
    float distanzaDestinazioneLinear = 0.0f;
    float LatDestino = 0.0f;
    float LonDestino = 0.0f;
    bool nuovaAltitudineAnnunciata = false;

    // 37. Center frequency. Written by airport (the Center frequency lookup) and atc.
    double frequenzaCenter = 0.0;
    bool frequenzaCenterIsfake = false;
    char nomeFreqCenter[256] = {};

    // 38. Tower hand-off and ILS altitude. Written by atc.
    bool HandoffTorreComunicato = false;
    bool ilsAltitudeReached = false;

    // 39. Descent values. Written by enroute (the descent controller) and atc.
    int faseDiscesa = 0;
    int altezzaDiscesaFeet = 0;
    int lastAnnouncedTargetAlt = 0;
    int belowAbove = 0;
    int16_t errorDelta = 0;  // feet off the cleared level

    // 40. En-route controller state. Written by enroute.
    // Descent profile.
    int category = 0;  // aircraft category
    double todDistanceNm = 0.0;
    double todAltitudeFt = 0.0;
    double targetAltitudeFt = 0.0;
    double approachAltitudeFt = 0.0;
    double terrainMaxAheadFt = 0.0;
    double terrainSafeAltitudeFt = 0.0;
    bool terrainIsMountainous = false;
    bool terrainClampActive = false;  // the automated flight holds its target above the terrain ahead
    double windComponentKt = 0.0;
    double effectiveDescentRate = 0.0;
    double distRemainingNm = 0.0;
    double savedCruiseAlt = 0.0;
    bool belowTerrainSafe = false;      // the descent target (or cleared level) lies below the terrain-safe level
    double lastTerrainScanTime = 0.0;   // simulator seconds of the last route terrain scan
    double terrainScanIntervalS = 0.0;  // seconds between route terrain scans
    double lastDescentCallTime = 0.0;   // simulator seconds of the controller's last descent
    // Climb profile.
    int plannedSteps = 0;  // -1 finished or disarmed, 0 waiting for the IFR clearance, above 0 planned
    int climbStepsDone = 0;
    int climbStepTarget = 0;  // flight level of the last step
    bool climbArmed = false;  // the profile runs (set once airborne)
    // Heading controller.
    HeadingControllerState headingController;
    // Altitude monitor.
    int altMonitorPhase = 0;  // AutoFlyAltitudeMonitorPhase of the last update
    float deltaRing[6] = {};  // deviations from the cleared level, ft
    int deltaRingIndex = 0;
    float lastDeltaSampleTime = 0.0f;
    float deltaTrend = 0.0f;  // ft/s
    bool convergingToLevel = false;
    float lastAltitudeCallTime = 0.0f;
    int sidTopFL = 0;
    bool cruiseClimbIssued = false;
    int lastFixOrder = 0;
    std::string altMonitorReason;
    int lowVspeedCount = 0;
    float lowVspeedLastCheck = 0.0f;
};

// The one flight object, from load to unload.
extern pilot pilotObj;
