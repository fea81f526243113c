// The arrival ground exchange after the runway is vacated: the pilot's first call to ground,
// ground's taxi instruction to the parking position with the arrival route, its guide and
// the runway crossings on the way, the pilot's readback that ends the ATC service, and the
// parking position given when the user has not chosen one.
#pragma once

#include <string>

#include "base/AirportModel.h"

class pilot;

// The pilot's first call to ground after the runway is vacated (the radio box, the dialog
// reconciler).
void Ground_InitialCall(pilot* flight);
// The parking position given when the user has not chosen one.
void AssignArrivalParking(pilot* flight);

// Ground's answer to the first call: the parking drawn again where no route reaches it and
// the instruction's wording drawn; then, once the route's searches (spread over frames) end,
// GroundArrivalInstruction.
void GroundInitialCallResponse(pilot* flight);
// The taxi instruction (id 820) held for the readback, then the arrival route, its guide
// line and its runway crossings.
void GroundArrivalInstruction(pilot* flight);
// The pilot's readback of the taxi instruction (also of the tower's own taxi instruction):
// the arrival taxi is approved and the flight is in its arrival phase.
void Ground_InitialCallReadback(pilot* flight);
// The pilot's say-again of the instruction (id 800): the first call goes out again.
void Ground_InitialCallSayAgain(pilot* flight);

// A parking name from apt.dat as the radio says it: the first "_" and then the first "-"
// become blanks, and the whole is lower case ("Gate_B-12" -> "gate b 12").
std::string ArrivalParkingSpokenName(const std::string& aptDatName);
// True when the name says what kind of place it is ("gate", "stand", "terminal", "apron",
// "parking" or "ramp" within it), so the instruction needs no "parking" of its own.
bool ArrivalParkingNameIsDescriptive(const std::string& name);
// The parking name as a transmission's text says it: its words ("remote", "gate") as they
// are, and each designator (a part with a digit, or a single letter: "c12", "b") in spelling
// marks, read out sign by sign in the phonetic alphabet ("charlie one two"; never a
// runway's "center").
std::string ArrivalParkingSpokenMarkup(const std::string& name);
// Ground's instruction in one of its variants (0..4; 3 and 4 are the non-standard ones),
// for the flight's callsign and its assigned parking (none when finalParkingName is empty).
std::string ComposeGroundArrivalInstruction(const pilot* flight, int variant);
// The pilot's readback of that instruction.
std::string ComposeGroundArrivalReadback(const pilot* flight);

// The parking becomes the flight's arrival parking: its spoken name, and the parking slot
// with its position, heading and the first four characters of its apt.dat name.
void ArrivalGround_TakeParking(pilot* flight, const Parser::parking& parking);
// The arrival route from the aircraft to the parking, its guide line (drawn) and the runway
// crossings on the way, detected against the arrival airport; a crossing at the route's
// start made while the aircraft is still on the runway it landed on (the exit off it) is
// left out.
void ArrivalGround_BuildRoute(pilot* flight);
// While the aircraft still stands on the runway it landed on, drops the crossings of that
// runway whose segment starts at route index 2 or less (the exit from the runway itself);
// another runway met that early is kept, and so is every crossing once the aircraft stands
// off the runway (a route back over it crosses it). When any went, the first one left
// becomes current (-1: none).
void ArrivalGround_DropRunwayExitCrossings(pilot* flight);
// True when the aircraft stands on the runway it landed on (the arrival slot's): past its
// threshold (and short of its far end, when the arrival airport has it), within half its
// width of the centre line (0.014 nm when the width is unknown).
bool ArrivalGround_OnLandingRunway(const pilot* flight);
