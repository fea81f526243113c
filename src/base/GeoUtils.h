// Distances and directions between two latitude/longitude points, shared by the route
// geometry, the navigation check and the controllers, the taxi router, the weather
// deviation and the displays.
//
// Distances are flat-earth nautical miles: 60 nm per degree of latitude, longitude scaled
// by the cosine of the mean latitude. The longitude difference is taken the short way
// round (wrapped into -180..180), so two points either side of the date line are close.
// Bearings have the flight object's magnetic variation added and lie in 0..360 (a point
// due north gives 360, not 0). Main thread only.
#pragma once

class pilot;

// Result of a distance and bearing computation.
struct distanceToCoord {
    float bearing = 0.0f;           // degrees, magnetic variation added, 0..360
    float correctedHeading = 0.0f;  // bearing corrected for the wind, [0, 360)
    float distance = 0.0f;          // nautical miles
};

// Longitude difference lon2 - lon1 in degrees, brought into [-180, 180].
double WrapLongitudeDelta(double lon1, double lon2);

// Fills all three fields of out. Besides, updates the flight object's wind members
// (windAngle, windCorrection, windCorrectionActive) from windHeading, windSpeed, heading,
// trueAirSpeed, magneticVariation and onGround. The correction turns the heading into the
// wind by 60 x crosswind / true airspeed degrees, 0 when the airspeed is not above the
// crosswind; it
// counts as active only when applyWind is not 0, the aircraft is airborne and the correction
// exceeds 0.05 degrees. Coincident points (distance below 0.0001 nm) give bearing and
// correctedHeading 0 and leave the flight object untouched.
void CalcolaDistanzaCoordinata(double lat1, double lon1, double lat2, double lon2, distanceToCoord* out, int applyWind,
                               pilot* p);

// Fills bearing and distance only; correctedHeading keeps its value except for
// coincident points, where it is set to 0 with the bearing.
void CalcolaDistanzaCoordinataMini(double lat1, double lon1, double lat2, double lon2, distanceToCoord* out, pilot* p);

// The true bearing from the first point to the second, in 0..360 (0 for coincident
// points): the bearing of CalcolaDistanzaCoordinataMini without the variation, in the frame
// of runway headings and final courses.
float TrueBearing(double lat1, double lon1, double lat2, double lon2);

// The true heading of the aircraft, in [0, 360): the flight object keeps the magnetic one
// (the simulator's true heading with the magnetic variation added).
float TrueHeadingOf(const pilot* p);

// The reciprocal heading: heading - 180, plus 360 when that is -1 or less (so a heading
// between 179 and 180 gives a value between -1 and 0).
float invertiGradi(float heading);

// Whether heading lies in the sector from..to (clockwise, ends included, degrees in any
// turn). A sector through north (from > to) wraps. from == to == 0 means no sector: true.
bool HeadingInRange(int heading, int from, int to);
