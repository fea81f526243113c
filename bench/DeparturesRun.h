// The departures run: "--departures OUT [BEFORE]" builds the departure route
// (TracciaTaxiPath) from every stand to every runway end of each real airport with a taxi
// route network and of the large fallback networks LEBL and KORD (../shared/data beside the
// repository), and writes one line per route to OUT: the trip, the route's digest and what
// the route shows that a controller would never give (a U-turn over the departure runway's
// hold line, a first taxi point far from the aircraft, a runway crossed twice). Given the
// file of an earlier run (BEFORE, say from the commit before a routing change), it also
// counts the routes that changed, by what the earlier route showed. With the environment
// variable VORLANE_SHOW_ROUTE="IDENT|STAND|RUNWAY" it runs that airport only and prints that
// route's points (along and perp from the runway end), its search logged in the host's
// Log.txt (developer mode for that one call).
#pragma once

namespace departuresrun {

// Called from main: when argv asks for the departures run, does it and returns true.
bool RunIfAsked(int argc, char** argv);

}  // namespace departuresrun
