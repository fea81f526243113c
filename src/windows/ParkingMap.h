// The parking selection map: a window titled "Select Parking" over the arrival airport's
// runways, taxi network, parking positions and the user's aircraft. Hovering a parking
// previews a taxi path to it (a breadth-first search over the taxi network, only a
// picture: the real arrival route is built by the ground exchange); a click selects it,
// "Confirm" hands the choice to the main tick, "Cancel" drops it and puts the radio box's
// request buttons back. The wheel zooms, a drag pans. A parking that does not take the
// flight's aircraft, or that the taxi lights cannot reach, is drawn dim and cannot be
// picked: the map offers what ground may give.
//
// The map keeps its own copy of what it draws, taken when it opens, and never the airport
// model itself: the model may be read again or replaced while the map is up. The main
// tick's poll checks a confirmed index against the arrival model it assigns from
// (ParkingMap_ChoiceFits). Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/AirportModel.h"

// One point of a preview path.
struct ParkMapPathPoint {
    double lat = 0.0;
    double lon = 0.0;
};

// What the map shows of an airport, copied when it opens.
struct ParkingMapModel {
    struct RunwayEnd {
        std::string name;
        double lat = 0.0, lon = 0.0;
        float heading = 0.0f;
    };
    struct Parking {
        std::string name;
        bool gate = false;
        double lat = 0.0, lon = 0.0;
        float heading = 0.0f;
        // The map offers it (it can be hovered and picked): it takes the flight's aircraft and
        // the taxi lights reach it (ArrivalParkingsOffered). Others are drawn dim, unnamed.
        bool offered = true;
    };
    struct Node {
        int group = 0;
        double lat = 0.0, lon = 0.0;
        std::vector<int> neighbours;  // indices in range only
        std::vector<int> incoming;
        bool isRunway = false;
    };
    std::vector<RunwayEnd> runwayEnds;
    std::vector<Parking> parkings;
    std::vector<Node> nodes;
    // Every taxi edge once, whichever way it runs (a one-way edge included).
    std::vector<std::pair<int, int>> edges;
    // The taxi node nearest to each parking; -1 without nodes.
    std::vector<int> parkingNearestNode;
    // Extremes over parkings, nodes and runway ends, padded by max(0.001 deg, 8 %).
    double minLat = 0.0, maxLat = 0.0, minLon = 0.0, maxLon = 0.0;
};

// The flight's aircraft (pilotObj: position, landing runway, category) decides which
// parkings are offered.
ParkingMapModel ParkingMap_ModelOf(const Parser& airport);

// The preview path from the aircraft to parking `parking`: the taxi nodes from the start
// (the non-runway node nearest the aircraft among those connected to a parking) to the
// node nearest the parking (or, when that one cannot be reached, the reached node nearest
// the parking), then the parking itself. Empty when no path can be drawn (logged).
std::vector<ParkMapPathPoint> ParkingMap_PreviewPath(const ParkingMapModel& model, double aircraftLat,
                                                     double aircraftLon, int parking);

// Opens a new map window over the airport's parkings (any open one is replaced) and resets
// the selection, zoom and pan. Also declared beside the radio box's requests.
void ParkingMap_Show(const Parser& airport);
// Remembers the window's position and hides it; the selection stays.
void ParkingMap_Hide();
// Remembers the window position and destroys the window; forgets the airport.
void ParkingMap_Destroy();
// True when the window exists and the simulator shows it.
bool ParkingMap_IsVisible();
// True when the user confirmed a parking on the map (taken once).
bool ParkingMap_HasSelection();
// The confirmed parking's index in the airport's parking list, once; -1 when none.
int ParkingMap_GetSelectedIndex();
// True when `index` names, in `airport`, the parking the map showed at that index (the same
// name and position); otherwise logs why the choice is dropped and returns false.
bool ParkingMap_ChoiceFits(const Parser& airport, int index);

// The map's state, for the tests and the benchmark.
float ParkingMap_Zoom();
int ParkingMap_HoveredIndex();
int ParkingMap_SelectedIndex();
const std::vector<ParkMapPathPoint>& ParkingMap_HoverPath();
const std::vector<ParkMapPathPoint>& ParkingMap_SelectedPath();
// The projection of the last frame: a position to global pixels; false before a frame
// drew the map.
bool ParkingMap_Project(double lat, double lon, int* x, int* y);
// The taxi edges the last frame drew.
int ParkingMap_EdgesDrawn();
// Forgets the remembered window position, as at load (for the tests).
void ParkingMap_ForgetPosition();
