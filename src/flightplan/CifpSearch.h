// The SID and STAR search: for one airport and one runway, the procedures of the airport's
// file in the plugin's navdata/CIFP folder (the published X-Plane CIFP format: one leg per
// line, ARINC 424 procedure-record fields separated by commas) that serve the runway, with
// their fixes in file order, their altitude restrictions in hundreds of feet and their
// speed limits in knots. Main thread only.
//
// A line is a SID or a STAR by its record type, the text of field 1 before the colon
// ("SID:010", "STAR:020"); the other record types (APPCH, RWY, PRDAT) are skipped.
//
// Fields read (numbered from 1): 3 procedure, 4 transition, 5 fix, 6 fix region,
// 23 altitude description, 24 altitude, 27 speed description, 28 speed limit.
//
// A line serves the runway when its transition is "ALL" or contains "RW<runway>" or
// "RW<runway with its L or R as B>" (runway 16L also takes the RW16B legs of both 16
// parallels).
//
// Bounds against a broken or hostile file: a line longer than 512 characters is no CIFP
// record and is skipped; at most 1000 procedures are listed per search. Each is logged
// once per search.
#pragma once

#include <string>
#include <vector>

class pilot;

// Lists the SIDs of airport for runway into flight->sids and flight->sidFixes (both
// replaced), sets numeroDiSidTrovate, places the fixes from the fix cache near depICAO and,
// unless the user picks SIDs by hand (manualChooseSID), picks one at random, preferring
// those whose name holds the first four letters of the first flight-plan entry; a pick
// already settled (sidSelezionata) is kept while it still points into the new list. Sets
// sidSelezionata in every case. Unless fromSidFiling is true, a non-empty flight plan is
// backed up first (backupFlightPlan without SID and STAR).
//
// The airport must be an ident of 3 or 4 letters and digits: any other text is refused
// with an error log line, like an airport without a procedure file (empty lists).
void searchSID11(std::string airport, const char* runway, pilot* flight, bool fromSidFiling);

// The same for STARs: stars, starFixes, numeroDiStarTrovate, selectedSTAR, starSelezionata,
// manualChooseSTAR, fixes placed near arrICAO; no backup is made. The automatic pick keeps to
// the STARs that begin no farther from the destination than the flight's origin (or that the
// route leads into); when none does, it drops them all (the arrival is flown without one)
// unless listAll (the Arrival Runway dialog's list, a snapshot's STAR found again by name).
void searchSTAR11(std::string airport, const char* runway, pilot* flight, bool listAll);

// Appends the fields of text cut at every comma: empty fields are kept, a text without a
// comma is one field, an empty text one empty field.
void splitCommaFields(const std::string& text, std::vector<std::string>& fields);

// Whether ident may name a procedure file: 3 or 4 ASCII letters and digits.
bool Cifp_IsValidAirportIdent(const std::string& ident);
