#include "taxi/TaxiArrows.h"

// No light objects yet: there is nothing to place or re-place.
void TaxiArrows_Update(pilot*) {}
void TaxiArrows_InvalidateCache() {}

int drawTaxiGuide = 1;

void TaxiArrows_Cleanup() {}
