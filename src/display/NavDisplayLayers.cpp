// The nav display's map layers beyond the route: the weather radar image, the nearby
// airports and the departure and arrival airports' runway layouts, live traffic, the own
// aircraft with its line to the active fix, the hover boxes, the scale bar with the north
// marker, the countdown banner and the status notices. Not built yet: each draws nothing,
// so the map shows the route layers alone.
#include "display/NavDisplayMap.h"

void NavDisplay_DrawWeatherRadar(const NavDisplayMapView&) {}
