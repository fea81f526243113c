// The frequencies run: "--frequencies APT_DAT [OUT]" reads every airport of one apt.dat
// (scripts/frequency-sweep gives it the world's) and, for each airport with frequency rows,
// walks the steps of a flight through it with the plugin's own radio code: as the departure,
// the clearance asked on delivery (or the frequency that stands in for it), start-up and
// taxi on ground, the take-off and the climb-out on tower; as the destination, the first
// call to Approach, the landing and the roll-out on tower, the taxi-in on ground (or the
// tower where there is none).
// At each step COM1 holds the frequency the controllers send the pilot to there, the tuned
// facility is named as the main tick names it (Radio_UpdateTunedFacility), and a request of
// the facility the step expects, stored as its producer stores it (SetFrequencyFilter), is
// checked against it as the play-out checks it (Radio_HeardOnTunedFacility). A request not
// heard there is a dead end: nobody ever answers it. The other airport of the flight has
// frequencies outside the air band, so that only the airport's own rows decide.
//
// Stdout gives the count of airports swept, of those where delivery shares its frequency
// with ground or the tower (and ground with the tower), and of dead ends by step; OUT, when given, one
// line per dead end: "IDENT STEP tuned=MHZ named=FACILITY request=FACILITY", and the
// airport's frequencies.
#pragma once

namespace frequenciesrun {

// Called from main: when argv asks for the frequencies run, does it and returns true.
bool RunIfAsked(int argc, char** argv);

}  // namespace frequenciesrun
