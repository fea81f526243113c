// Navaid searches by exact ident in the simulator's navigation database.
#pragma once

#include "XPLMNavigation.h"

// The navaid of one of `types` whose ident is exactly `ident` (letter case aside): the one
// nearest to (*lat, *lon) when both are given, else the last one found, as XPLMFindNavAid
// answers. XPLMFindNavAid takes an ident as a fragment ("BT" finds "ABT"), so its answer is
// checked, and when it matched only part of a longer ident the navaids of those types are
// walked. XPLM_NAV_NOT_FOUND when there is none.
XPLMNavRef FindNavAidByIdent(const char* ident, float* lat, float* lon, XPLMNavType types);
