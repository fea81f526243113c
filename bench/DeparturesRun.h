// The departures run: "--departures OUT [BEFORE]" builds the departure route
// (TracciaTaxiPath) from every stand to every runway end of each real airport with a taxi
// route network and of the large fallback networks LEBL and KORD (../shared/data beside the
// repository), and writes one line per route to OUT: the trip, the route's digest and what
// the route shows that a controller would never give (a U-turn over the departure runway's
// hold line or back over its own way, a first taxi point more than 300 m from the aircraft,
// a runway crossed twice). Given the file of an earlier run (BEFORE, say from the commit
// before a routing change), it also counts the routes that changed, by what the earlier
// route showed. The stands are the parkings ("INDEX NAME"), or every 50th taxi node where an
// airport has none ("node INDEX"; LEBL and KORD in the shared data). With the environment
// variable VORLANE_SHOW_ROUTE="IDENT|STAND|RUNWAY" (a trip as the file writes it) it builds
// that route only and prints its points (along and perp from the runway end), its search
// logged in the host's Log.txt (developer mode for that one call).
#pragma once

namespace departuresrun {

// Called from main: when argv asks for the departures run, does it and returns true.
bool RunIfAsked(int argc, char** argv);

}  // namespace departuresrun
