// Which airport an aircraft on the ground belongs to.
//
// The airport nearest to the aircraft is not always the one it stands at: a heliport or a
// small field beside a large airport can lie nearer to a terminal gate than the large
// airport's reference point. An aircraft stands at an airport when it is at one of its
// parking positions, on one of its runways or helipads, or on its taxi route network.
// Main thread only.
#pragma once

#include <string>

#include "XPLMNavigation.h"

class Parser;

namespace VK {
namespace AirportGround {

constexpr float kParkingReachMetres = 60.0f;     // from a parking position (rows 1300, 15)
constexpr float kTaxiRouteReachMetres = 40.0f;   // from a taxi route edge (rows 1201, 1202)
constexpr float kRunwayMarginMetres = 15.0f;     // beside a runway's or helipad's paved width
constexpr float kRunwayEndMarginMetres = 60.0f;  // before a runway end (blast pad, run-up)
// Airports farther than this from the aircraft are not candidates: the reference point of
// the largest airports lies a few kilometres from their farthest gates.
constexpr float kCandidateMetres = 12000.0f;
constexpr int kMaxCandidates = 16;  // the nearest ones are looked at, in distance order

// What of an airport the aircraft stands at. Unknown: the airport's rows go on past the
// bytes of its file a frame reads (a scenery pack's oversized network), and nothing was
// found before them; only its model read off the frame can tell (StandsOn).
enum class Ground { None, Parking, Runway, Helipad, TaxiRoute, Unknown };

// Name of a Ground value for the log ("parking position", "runway", ...).
const char* GroundName(Ground ground);

// What of the airport whose header row lies at `offset` in the apt.dat `path` the position
// (lat, lon) stands at; None when nothing is in reach or the file cannot be read. Parking
// positions are looked at first, then runways and helipads, then the taxi route network.
// maxBytes (0: no limit): the bytes of the file read at most, from the header on; Unknown
// when the airport goes on past them and no parking position was found before. *bytesRead
// (when given): the bytes read.
Ground StandsAt(const std::string& path, long offset, double lat, double lon, long long maxBytes,
                long long* bytesRead = nullptr);

// The same of an airport's model as read (a parking position, a runway, or a taxi route edge
// of its network; the model keeps no helipads): for an airport too large to look at in a
// frame, once its model has been read off the frame.
Ground StandsOn(const Parser& model, double lat, double lon);

// The departure airport for an aircraft at (lat, lon): the nearest airport of the
// simulator's navigation database when the aircraft stands at it or at none of the
// others; otherwise the nearest of the other airports within kCandidateMetres that it
// stands at. Airports are looked up in the airport index (IcaoMap); one missing there is
// never a better choice than the nearest. XPLM_NAV_NOT_FOUND when there is no airport.
// The look reads at most the share of a file a frame reads (firstFrameReadBytes) of each
// airport and twice that in all: an airport larger than that is not looked at (a log line
// tells, once a flight for each airport), and a nearest one so is the answer, its ground
// Unknown. *ground (when given): what of the airport returned the aircraft stands at (None:
// of no airport looked at).
XPLMNavRef FindDepartureAirport(float lat, float lon, Ground* ground = nullptr);
// The airports told too large to look at are forgotten (a new flight): the next look at
// one tells it again.
void ForgetOversizedToldOf();

}  // namespace AirportGround
}  // namespace VK
