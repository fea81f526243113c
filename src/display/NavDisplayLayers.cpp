// The nav display's weather radar image. Not built yet: it draws nothing, so the map shows
// the other layers alone.
#include "display/NavDisplayMap.h"

void NavDisplay_DrawWeatherRadar(const NavDisplayMapView&) {}
