// The taxi subsystem's small shared pieces: the flat-earth taxi distance and the developer
// dump of an airport's taxi network as GeoJSON.
//
// The flight's taxi points (pilot::taxiPoints) are the current route in driving order; a
// route has at least two points, and every reader treats fewer as no route. taxiGuide
// (TaxiRoute.h) is the smoothed guide line, each point's id its own index in the guide.
#pragma once

#include <string>
#include <vector>

#include "base/AirportModel.h"
#include "base/Pilot.h"

// Flat-earth distance in nm: 60 nm a degree, longitude scaled by the cosine of lat1.
double TaxiDistanceNm(double lat1, double lon1, double lat2, double lon2);

// Developer mode only (nothing otherwise): writes the airport's taxi network, the flight's
// taxi route, the runway ends with the hold-short points, the linear features by lighting
// style and the pavement edges as GeoJSON files under the plugin's geojson folder
// (sub-folder subFolder). context tags the file and collection names. Both are cut to
// letters, digits, '-' and '_' before they become part of a path. Returns the number of
// files written.
int WriteTaxiNetworkGeoJSON(const pilot* flight, const Parser* airport, const std::string& subFolder,
                            const std::string& context);

// Developer mode only (false otherwise): writes the guide line as
// "TaxiGuide-<airport>-<runway>.geojson" (the arrival airport and runway once landed, else
// the departure ones): the line "GuidePath", each guide point "G<index>", each runway
// crossing "CROSS RWY <designator>" and each airport hold-short point within 100 m of every
// fifth guide point ("HS"). True when the file was written.
bool WriteTaxiGuideGeoJSON(const pilot* flight, const std::vector<pilot::linePoint>& guide);
