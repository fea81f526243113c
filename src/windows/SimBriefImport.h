// The SimBrief import behind the File Flight Plan form's "Fetch Flight plan from SimBrief":
// the pilot's latest plan is fetched from the SimBrief service and its airports, route,
// cruise level, airline, flight number and transition altitudes are copied into the
// form, each changed field highlighted. Without a pilot ID a small window asks for one.
//
// The reply is JSON, read by two text scans (no JSON parser). Every value taken from it
// reaches the form, the notices and the log only as printable ASCII cut to its field's
// size, so no control character from the service lands in settings.ini or on screen.
//
// The request is an HTTPS GET on the import's background worker (base/BackgroundJobs.h):
// the click hands it over, a notice shows that the fetch is under way, and the frame goes
// on; the reply is read and the form filled on the main thread when the worker's
// completion is drained. One fetch at a time: a click
// while one is under way starts no second request, and its reply fills the form that
// click came from. A reply whose form was closed or built anew meanwhile (its close box, a
// filing, a flight reset) is dropped with a log line. An attempt takes at most
// simbriefRequestTimeLimitMs, and there are two at most (username=, then userid= after a
// 400). It verifies the service's certificate and host name, follows no redirect and
// takes at most kSimBriefReplyMaxBytes. A failure is named in words and fills nothing; a
// reply is used only when it is one whole JSON object. Two environment variables point it
// elsewhere through the same code:
//   VORLANE_SIMBRIEF_BASE_URL  "https://host[:port]" in place of the service's address;
//   VORLANE_SIMBRIEF_CA_FILE   a PEM file of certificate authorities trusted for it
//                              (default: the system's store).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/HttpsSession.h"
#include "ui/MuiWindow.h"

constexpr const char* kSimBriefBaseUrlEnv = "VORLANE_SIMBRIEF_BASE_URL";
constexpr const char* kSimBriefCaFileEnv = "VORLANE_SIMBRIEF_CA_FILE";
constexpr const char* kSimBriefDefaultBaseUrl = "https://www.simbrief.com";
constexpr const char* kSimBriefFetchPath = "/api/xml.fetcher.php";
constexpr const char* kSimBriefUserAgent = "Vorlane-Plugin/3.0";
// A whole operational flight plan in JSON is a few hundred kilobytes; more is refused.
constexpr std::size_t kSimBriefReplyMaxBytes = 16 * 1024 * 1024;

// Time limit of one attempt (15 s).
extern long simbriefRequestTimeLimitMs;

// "Vorlane - SimBrief": the pilot ID prompt.
extern MUI_Window muiSimbriefIDWin;

// Button 160 and the prompt's Fetch: the prompt when no pilot ID is set, else the import,
// its request handed to the worker. Main thread.
void SimBrief_FetchAndPopulate();
// Main thread: the File Flight Plan form was built (a reply asked for an earlier build is
// not filled in).
void SimBrief_FormBuilt();
// Main thread: a fetch was handed over and its reply has not been read yet.
bool SimBrief_FetchInFlight();
// Main thread: waits until the fetch handed over has finished on the worker, or limitMs
// have passed; its reply is read at the next drain (the next frame). True when none runs.
// For tests and tools: never from a frame.
bool SimBrief_WaitFetched(long limitMs);
// The prompt's buttons: Fetch (tag 1) checks and saves the ID and imports, Cancel (tag 2)
// closes the window.
void SimBrief_IDPromptCallback(MUI_Window* window, int elementIndex, int tag);
// The transfer's write callback: appends size x count bytes to the std::string reply
// points at and returns that count.
std::size_t SimBrief_WriteCallback(char* data, std::size_t size, std::size_t count, void* reply);

// The value of "key":"value" (the first "key" followed by a colon, with JSON's blanks and
// line breaks allowed around the colon; up to the next double quote, no escapes); "" when
// the key, its string value or the closing quote is missing.
std::string SimBrief_ScanString(const std::string& text, const char* key);
// The number after the first "key" and its colon, past blanks, line breaks and double
// quotes: the run of digits, '-' and '.' there (possibly empty); "" when the key is missing.
std::string SimBrief_ScanNumber(const std::string& text, const char* key);

// The value of "key":"value" with its JSON escapes undone (\" does not end it; \n, \u00e9
// and the like become their characters, one outside ASCII as '?'); "" when the pattern or
// the closing quote is missing.
std::string SimBrief_ScanEscapedString(const std::string& text, const char* key);

// What the import takes from a reply, every text printable and cut to its field's size.
struct SimBriefPlan {
    std::string departure, arrival, route, airline, flightNumber;
    // The numbers as scanned (digits, '-' and '.'), for the log.
    std::string initialAltitude, transitionDepText, transitionArrText;
    int cruiseFL = 320;
    int transitionDepFt = 0, transitionArrFt = 0;
    // Any of the airports, route, airline, flight number or initial altitude was found: a
    // reply without any of them (an HTML page, say) is no flight plan.
    bool found = false;
};
SimBriefPlan SimBrief_ExtractPlan(const std::string& body);
// What a plan lacks of the destination, the route and the cruise level, in words
// ("no destination, no route"); "" for a whole plan.
std::string SimBrief_Missing(const SimBriefPlan& plan);
// "SimBrief fetched: ..." for a whole plan ("SimBrief plan incomplete (what it lacks),
// check the form: ..." for one without its destination, route or cruise level), ending in
// " | not filed: ..." with the route items the filing drops.
std::string SimBrief_Summary(const SimBriefPlan& plan);
// The notice of a failed request: the service's "status" text, or the HTTP status in
// words with its number ("SimBrief is unavailable right now (HTTP 503), try again later").
std::string SimBrief_ErrorNotice(const std::string& body, long httpStatus);
// What went wrong with a fetch, in words for the notice: a time-out, no connection, a
// refused certificate, a reply too large or cut off, an unknown pilot ID, a reply that is
// no flight plan, or the service's own status text. "" when the reply is a whole plan.
std::string SimBrief_FailureNotice(const HttpsReply& reply, const std::string& body, const std::string& pilotId);
// The body is one whole JSON object: its braces close and nothing but blanks follows.
bool SimBrief_WholeJsonObject(const std::string& body);
// The route items the filing drops: DCT and airway names (the fixes either side are flown
// direct).
std::vector<std::string> SimBrief_RouteItemsNotFiled(const std::string& route);

// text with every byte outside printable ASCII as a blank, cut to max characters.
std::string SimBrief_PrintableText(const std::string& text, std::size_t max);
// The request URL for a query key ("username" or "userid") and a pilot ID (URL-escaped),
// under VORLANE_SIMBRIEF_BASE_URL when set. "" with the reason in *why when that variable
// does not begin with https://.
std::string SimBrief_RequestUrl(const char* queryKey, const char* pilotId, std::string* why);
