// The checks a flight-plan filing runs on the File Flight Plan form's fields before
// anything of the flight is written, and the clean-up of the route.
#pragma once

#include <string>
#include <vector>

#include "base/Pilot.h"

// The form's fields as typed.
struct FilingFields {
    std::string airline;
    std::string flightNumber;
    std::string departure;
    std::string arrival;
    std::string transitionDepFt;
    std::string transitionArrFt;
    std::string flightLevel;
    std::string route;
    std::string tailNumber;  // the aircraft's, which stands for an empty flight number
};

// What a filing that passed every check writes.
struct FilingValues {
    std::string depICAO;
    std::string arrICAO;
    std::string airline;       // letters (case kept), digits, blanks and '-', at most 31
    std::string flightNumber;  // upper-cased letters, digits, blanks and '-', at most 15
    int transLevelFLDep = 0;
    int transLevelFLArr = 0;
    int plannedFL = 0;
    std::string route;  // upper-cased, the SID and STAR words taken out
};

// The ident a route word or plan entry names: the part before its first '.', blanks
// removed ("ELMAA.J5" names ELMAA), so fixes are compared whole.
std::string Filing_Ident(const std::string& word);

// Whether text is an airport ident the filing takes: 3 to 7 capital letters and digits.
bool Filing_IsAirportIdent(const std::string& text);

// The airport ident a field holds: trimmed and upper-cased, "" unless it then is a whole
// ident (Filing_IsAirportIdent).
std::string Filing_AirportCode(const std::string& field);

// Checks the fields in the filing's order and fills values. Returns "" when all pass,
// else the text of the first warning; values is then incomplete and must not be used.
// Airport fields are trimmed and upper-cased, then must be whole idents; the route is
// refused when one of its words names the departure or the arrival airport (compared
// whole, the part before a '.'); the flight level must be 1 to 610. A callsign needs a
// flight number, or the aircraft's tail number in its place: with neither every call would
// leave the callsign out.
std::string Filing_Check(const FilingFields& fields, FilingValues& values);

// Removes the entries whose ident (the part before a '.', blanks removed) equals the next
// entry's: only true repeats go.
void Filing_DropRepeatedFixes(std::vector<pilot::flightPlanLoc>& plan);
