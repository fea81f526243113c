#include "windows/SimBriefImport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "XPLMDisplay.h"
#include "base/BackgroundJobs.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/HttpsSession.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanWindows.h"
#include "windows/FileFlightPlanForm.h"

long simbriefRequestTimeLimitMs = 15000;
MUI_Window muiSimbriefIDWin;

namespace {

constexpr const char* kTag = "SimBrief";
constexpr int kPromptWidth = 460;  // its longest line and the margins
constexpr int kPromptTagFetch = 1;
constexpr int kPromptTagCancel = 2;
constexpr float kHighlightSeconds = 3.0f;
constexpr float kInputNoticeSeconds = 3.0f;
constexpr float kErrorNoticeSeconds = 5.0f;
constexpr float kSummaryNoticeSeconds = 10.0f;
constexpr float kFetchNoticeMarginSeconds = 1.0f;
constexpr long kConnectTimeLimitMs = 5000;
constexpr long kStatusOk = 200;
constexpr long kStatusBadRequest = 400;
constexpr int kDefaultCruiseFL = 320;
constexpr int kLowestAltitudeForLevel = 100;
constexpr std::size_t kSummaryRouteChars = 50;
constexpr std::size_t kFailedReplyLogChars = 200;

// What each form field takes: the departure ident the flight keeps, the settings' airline
// and flight number, what the route box lets a user type; a notice is what the HUD shows
// after "Vorlane:".
constexpr std::size_t kAirportMax = sizeof actualAptICAO - 1;
constexpr std::size_t kAirlineMax = sizeof IcaoFlightName - 1;
constexpr std::size_t kFlightNumberMax = sizeof IcaoFlightNumber - 1;
constexpr std::size_t kRouteMax = kMuiMaxEditLength;
constexpr std::size_t kNoticeMax = 255 - 8;  // after "Vorlane:"

MUI_Window* form() { return &muiFileFlightPlanWin; }

// A scanned number as an int: its leading whole part, held inside the int range; 0 when
// there is none.
int wholeNumber(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string urlEscaped(const char* text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void setField(int index, const std::string& text) {
    MUI_SetTextFieldValue(form(), index, text.c_str());
    MUI_HighlightField(form(), index, kHighlightSeconds);
}

void setNumber(int index, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setField(index, text);
}

// The prompt opens from a click on the form, and the simulator brings the clicked window
// to the front after that click: the prompt would stand behind the form. Its first drawn
// frame brings it in front once.
bool promptRaisePending = false;

void raisePromptOnce(MUI_Window* window) {
    if (!promptRaisePending || !window->windowId) return;
    promptRaisePending = false;
    XPLMBringWindowToFront(window->windowId);
}

void showPrompt() {
    MUI_Window* w = &muiSimbriefIDWin;
    MUI_DestroyWindow(w);
    MUI_InitWindow(w, "Vorlane - SimBrief", kPromptWidth, MUI_LAYOUT_SINGLE);
    w->onAction = SimBrief_IDPromptCallback;
    w->onFrame = raisePromptOnce;
    promptRaisePending = true;
    MUI_AddLabel(w, "SimBrief Pilot ID not configured.", 0, nullptr);
    MUI_AddLabel(w, "Enter your numeric Pilot ID to fetch flight plans.", 0, nullptr);
    MUI_AddLabel(w, "Your Pilot ID is shown in the Account Settings on simbrief.com.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddTextField(w, "SimBrief Pilot ID", "", 0, 0, 0);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Fetch", kPromptTagFetch, 0);
    MUI_SetElementInline(w, MUI_AddButton(w, "Cancel", kPromptTagCancel, 0));
    MUI_SetDefaultByTag(w, kPromptTagFetch);
    MUI_ShowWindow(w);
}

// The prompt's text field.
int promptField() {
    for (int i = 0; i < muiSimbriefIDWin.elementCount; ++i)
        if (muiSimbriefIDWin.elements[i].kind == MUI_TEXTFIELD) return i;
    return -1;
}

void fillForm(const SimBriefPlan& plan) {
    const FileFlightPlanFields& f = fileFlightPlanFields;
    if (!plan.departure.empty()) setField(f.departure, plan.departure);
    if (!plan.arrival.empty()) setField(f.arrival, plan.arrival);
    if (!plan.route.empty()) setField(f.route, plan.route);
    setNumber(f.flightLevel, plan.cruiseFL);
    if (!plan.airline.empty()) setField(f.airline, plan.airline);
    if (!plan.flightNumber.empty()) setField(f.flightNumber, plan.flightNumber);
    if (plan.transitionDepFt > 0) setNumber(f.transitionDep, plan.transitionDepFt);
    if (plan.transitionArrFt > 0) setNumber(f.transitionArr, plan.transitionArrFt);
}

}  // namespace

std::size_t SimBrief_WriteCallback(char* data, std::size_t size, std::size_t count, void* reply) {
    const std::size_t n = size * count;
    static_cast<std::string*>(reply)->append(data, n);
    return n;
}

namespace {

bool jsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the value of the first "key" used as a key (followed by a colon; JSON's blanks and
// line breaks may stand around the colon) begins; npos when there is none.
std::size_t valueAt(const std::string& text, const char* key) {
    const std::string quoted = std::string("\"") + key + "\"";
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        std::size_t i = at + quoted.size();
        while (i < text.size() && jsonBlank(text[i])) ++i;
        if (i == text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && jsonBlank(text[i])) ++i;
        return i;
    }
    return std::string::npos;
}

}  // namespace

std::string SimBrief_ScanString(const std::string& text, const char* key) {
    const std::size_t at = valueAt(text, key);
    if (at == std::string::npos || at == text.size() || text[at] != '"') return "";
    const std::size_t begin = at + 1;
    const std::size_t end = text.find('"', begin);
    if (end == std::string::npos) return "";
    return text.substr(begin, end - begin);
}

std::string SimBrief_ScanNumber(const std::string& text, const char* key) {
    std::size_t i = valueAt(text, key);
    if (i == std::string::npos) return "";
    while (i < text.size() && (jsonBlank(text[i]) || text[i] == '"')) ++i;
    const std::size_t begin = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '-' || text[i] == '.')) ++i;
    return text.substr(begin, i - begin);
}

std::string SimBrief_ScanEscapedString(const std::string& text, const char* key) {
    const std::size_t at = valueAt(text, key);
    if (at == std::string::npos || at == text.size() || text[at] != '"') return "";
    std::string out;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) break;
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                // Four hex digits: a character of ASCII as itself, any other as '?'.
                if (i + 4 >= text.size()) return "";
                const std::string hex = text.substr(i + 1, 4);
                char* end = nullptr;
                const long code = std::strtol(hex.c_str(), &end, 16);
                out += (end == hex.c_str() + 4 && code < 0x80) ? static_cast<char>(code) : '?';
                i += 4;
                break;
            }
            default:  // \" \\ \/ and anything else: the character itself
                out += text[i];
        }
    }
    return "";
}

std::string SimBrief_PrintableText(const std::string& text, std::size_t max) {
    std::string out = text.substr(0, max);
    for (char& c : out)
        if (c < ' ' || c > '~') c = ' ';
    return out;
}

SimBriefPlan SimBrief_ExtractPlan(const std::string& body) {
    SimBriefPlan plan;
    std::string departure = SimBrief_ScanString(body, "icao_code");
    // The origin part runs from the origin marker to the destination marker, the
    // destination part from there on (2000 characters).
    const std::size_t origin = body.find("\"origin\"");
    const std::size_t destination = body.find("\"destination\"");
    std::string originPart, destinationPart;
    if (destination != std::string::npos) {
        destinationPart = body.substr(destination, 2000);
        if (origin != std::string::npos && origin < destination) originPart = body.substr(origin, destination - origin);
    }
    const std::string originCode = SimBrief_ScanString(originPart, "icao_code");
    if (!originCode.empty()) departure = originCode;
    plan.departure = SimBrief_PrintableText(departure, kAirportMax);
    plan.arrival = SimBrief_PrintableText(SimBrief_ScanString(destinationPart, "icao_code"), kAirportMax);
    plan.route = SimBrief_PrintableText(SimBrief_ScanString(body, "route"), kRouteMax);
    plan.airline = SimBrief_PrintableText(SimBrief_ScanString(body, "airline"), kAirlineMax);
    plan.flightNumber = SimBrief_PrintableText(SimBrief_ScanString(body, "flight_number"), kFlightNumberMax);
    plan.initialAltitude = SimBrief_ScanNumber(body, "initial_altitude");
    const int altitude = wholeNumber(plan.initialAltitude);
    plan.cruiseFL = altitude >= kLowestAltitudeForLevel ? altitude / 100 : kDefaultCruiseFL;
    plan.transitionDepText = SimBrief_ScanNumber(originPart, "trans_alt");
    plan.transitionArrText = SimBrief_ScanNumber(destinationPart, "trans_alt");
    plan.transitionDepFt = wholeNumber(plan.transitionDepText);
    plan.transitionArrFt = wholeNumber(plan.transitionArrText);
    plan.found = !(departure.empty() && plan.arrival.empty() && plan.route.empty() && plan.airline.empty() &&
                   plan.flightNumber.empty() && plan.initialAltitude.empty());
    return plan;
}

bool SimBrief_WholeJsonObject(const std::string& body) {
    std::size_t i = body.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || body[i] != '{') return false;
    int depth = 0;
    bool inString = false;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) return body.find_first_not_of(" \t\r\n", i + 1) == std::string::npos;
        }
    }
    return false;
}

std::vector<std::string> SimBrief_RouteItemsNotFiled(const std::string& route) {
    // An airway name: an optional prefix (K, U, S), one letter, one to three digits and an
    // optional suffix letter (J1, V23, Q3, T257, UL607, UN871B).
    auto isAirway = [](const std::string& w) {
        std::size_t i = 0;
        if (w.size() > 2 && (w[0] == 'K' || w[0] == 'U' || w[0] == 'S') && w[1] >= 'A' && w[1] <= 'Z' && w[2] >= '0' &&
            w[2] <= '9')
            i = 1;
        if (i >= w.size() || w[i] < 'A' || w[i] > 'Z') return false;
        ++i;
        std::size_t digits = 0;
        while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++digits;
        if (digits < 1 || digits > 3) return false;
        if (i < w.size() && w[i] >= 'A' && w[i] <= 'Z') ++i;
        return i == w.size();
    };
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = route.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(route.find(' ', at), route.size());
        const std::string word = route.substr(at, end - at);
        if (word == "DCT" || isAirway(word)) out.push_back(word);
        at = end;
    }
    return out;
}

std::string SimBrief_Missing(const SimBriefPlan& plan) {
    std::string missing;
    auto add = [&](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (plan.arrival.empty()) add("no destination");
    if (plan.route.empty()) add("no route");
    if (wholeNumber(plan.initialAltitude) < kLowestAltitudeForLevel)
        add(("no cruise level, FL" + std::to_string(kDefaultCruiseFL) + " put in").c_str());
    return missing;
}

std::string SimBrief_Summary(const SimBriefPlan& plan) {
    // A plan without its destination, route or cruise level was not fetched whole: the
    // notice says what the form still lacks.
    const std::string missing = SimBrief_Missing(plan);
    std::string s =
        missing.empty() ? "SimBrief fetched: " : "SimBrief plan incomplete (" + missing + "), check the form: ";
    if (!plan.airline.empty()) s += plan.airline + plan.flightNumber;
    if (!plan.departure.empty() && !plan.arrival.empty()) s += " | " + plan.departure + " -> " + plan.arrival;
    s += " | FL" + std::to_string(plan.cruiseFL);
    if (plan.transitionDepFt > 0 || plan.transitionArrFt > 0)
        s += " | TA " + std::to_string(plan.transitionDepFt) + "/" + std::to_string(plan.transitionArrFt) + "ft";
    if (!plan.route.empty()) {
        s += " | ";
        s += plan.route.size() > kSummaryRouteChars ? plan.route.substr(0, kSummaryRouteChars) + "..." : plan.route;
    }
    const std::vector<std::string> dropped = SimBrief_RouteItemsNotFiled(plan.route);
    if (!dropped.empty()) {
        // As many of them as the notice holds, then "...".
        s += " | not filed:";
        for (const std::string& w : dropped) {
            if (s.size() + 1 + w.size() + 4 > kNoticeMax) {
                s += " ...";
                break;
            }
            s += " " + w;
        }
    }
    return s;
}

std::string SimBrief_ErrorNotice(const std::string& body, long httpStatus) {
    const std::string status = SimBrief_PrintableText(SimBrief_ScanEscapedString(body, "status"), kNoticeMax);
    if (!status.empty()) return status;
    // No status text (a gateway's or server's HTML page): the HTTP status in words.
    const std::string code = "(HTTP " + std::to_string(httpStatus) + ")";
    switch (httpStatus) {
        case 401:
        case 403:
            return "SimBrief refused the request " + code + ": check the pilot ID in Options";
        case 404:
            return "SimBrief: the plan service was not found " + code + ", try again later";
        case 429:
            return "SimBrief: too many requests " + code + ", wait a minute and fetch again";
        case 502:
        case 503:
        case 504:
            return "SimBrief is unavailable right now " + code + ", try again later";
        default:
            break;
    }
    if (httpStatus >= 500 && httpStatus < 600) return "SimBrief failed on its side " + code + ", try again later";
    if (httpStatus >= 400 && httpStatus < 500) return "SimBrief refused the request " + code;
    return "SimBrief answered without a flight plan " + code;
}

std::string SimBrief_FailureNotice(const HttpsReply& reply, const std::string& body, const std::string& pilotId) {
    switch (reply.Failure()) {
        case HttpsFailure::None:
            break;
        case HttpsFailure::TimedOut:
            return "SimBrief did not answer in time (time-out)";
        case HttpsFailure::NoConnection:
            return "SimBrief: no connection to the service";
        case HttpsFailure::SecureChannel:
            return "SimBrief: no secure connection (the service's certificate was refused)";
        case HttpsFailure::TooLarge:
            return "SimBrief reply too large (over " + std::to_string(kSimBriefReplyMaxBytes / (1024 * 1024)) +
                   " MB), not read";
        case HttpsFailure::CutOff:
        case HttpsFailure::ConnectionLost:
            return "SimBrief reply cut off, nothing filled";
        case HttpsFailure::Cancelled:
        case HttpsFailure::Other:
            return SimBrief_PrintableText("SimBrief request failed: " + reply.transportText, kNoticeMax);
    }
    if (reply.status == kStatusBadRequest) {
        // Refused as username= and as userid=: the service knows no such pilot, unless its
        // status text names another reason.
        const std::string text = SimBrief_PrintableText(SimBrief_ScanEscapedString(body, "status"), kNoticeMax);
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text.empty() || lower.find("user") != std::string::npos || lower.find("unknown") != std::string::npos)
            return SimBrief_PrintableText(
                "SimBrief: unknown pilot ID " + pilotId + (text.empty() ? "" : " (" + text + ")"), kNoticeMax);
        return text;
    }
    if (reply.status != kStatusOk) return SimBrief_ErrorNotice(body, reply.status);
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || body[first] != '{') return "SimBrief reply is not a flight plan";
    if (!SimBrief_WholeJsonObject(body)) return "SimBrief reply cut off, nothing filled";
    if (!SimBrief_ExtractPlan(body).found) return "SimBrief reply is not a flight plan";
    return "";
}

std::string SimBrief_RequestUrl(const char* queryKey, const char* pilotId, std::string* why) {
    std::string base = kSimBriefDefaultBaseUrl;
    const char* fromEnvironment = std::getenv(kSimBriefBaseUrlEnv);
    if (fromEnvironment && fromEnvironment[0]) {
        base = fromEnvironment;
        if (base.compare(0, 8, "https://") != 0) {
            if (why) *why = std::string(kSimBriefBaseUrlEnv) + " must begin with https://";
            return "";
        }
        while (!base.empty() && base.back() == '/') base.pop_back();
    }
    return base + kSimBriefFetchPath + "?" + queryKey + "=" + urlEscaped(pilotId) + "&json=1";
}

void SimBrief_IDPromptCallback(MUI_Window* window, int, int tag) {
    if (tag == kPromptTagCancel) {
        MUI_DestroyWindow(window);
        return;
    }
    if (tag != kPromptTagFetch) return;
    const std::string id = MUI_GetTextFieldValue(window, promptField());
    if (id.empty()) {
        FlashOSD("SimBrief ID cannot be empty", kInputNoticeSeconds);
        return;
    }
    for (char c : id) {
        if (c < '0' || c > '9') {
            FlashOSD("SimBrief Pilot ID must be numeric", kInputNoticeSeconds);
            return;
        }
    }
    CopyText(simbriefPilotID, id);
    writeSettings();
    MUI_DestroyWindow(window);
    SimBrief_FetchAndPopulate();
}

namespace {

// What one fetch found, carried from the worker to the main thread.
struct FetchOutcome {
    bool initFailed = false;  // no transfer handle could be made
    HttpsReply reply;
    std::string body;
};

BackgroundWorker& fetchWorker() {
    static BackgroundWorker worker("simbrief", 1);
    return worker;
}

// A fetch was handed to the worker and its completion has not run (or the worker was
// stopped, which drops it).
bool fetchInFlight = false;
// Which build of the form the reply in flight fills: the one the latest click came from.
unsigned fetchForForm = 0;
// Bumped each time the form is built: a reply for an earlier build is not filled in.
unsigned formBuild = 0;

bool inFlight() {
    if (fetchInFlight && fetchWorker().Outstanding() == 0) fetchInFlight = false;
    return fetchInFlight;
}

// Runs on the worker: the GET, and once more as userid= after a 400. Touches no global
// and calls no SDK function; its log lines go to log.
FetchOutcome fetchPlan(const std::string& url, const std::string& fallback, const std::string& caFile, long timeLimitMs,
                       const std::atomic<bool>& stop, DeferredLog& log) {
    HttpsSession& session = HttpsSession::ForThisThread();
    FetchOutcome out;
    auto get = [&](const std::string& target) {
        HttpsRequest r;
        r.url = target;
        r.userAgent = kSimBriefUserAgent;
        r.caFile = caFile;
        r.timeLimitMs = timeLimitMs;
        r.connectLimitMs = kConnectTimeLimitMs;
        r.maxReplyBytes = kSimBriefReplyMaxBytes;
        r.replyWriter = SimBrief_WriteCallback;
        r.replyWriterData = &out.body;
        r.cancel = &stop;
        return session.Get(r);
    };
    out.reply = get(url);
    if (session.HandlesMade() == 0) {
        out.initFailed = true;
        return out;
    }
    if (out.reply.status == kStatusBadRequest && !stop) {
        log.Add(DeferredLog::Level::Info, kTag, "username= returned 400 \xE2\x80\x94 trying userid= fallback");
        out.body.clear();
        log.Add(DeferredLog::Level::Info, kTag, "%s", fallback.c_str());
        out.reply = get(fallback);
    }
    return out;
}

// Main thread, when the worker's answer is drained: the notice and the form's fields.
void applyOutcome(const FetchOutcome& out) {
    if (out.initFailed) {
        FlashOSD("SimBrief curl init failed", kInputNoticeSeconds);
        return;
    }
    const HttpsReply& reply = out.reply;
    const std::string& body = out.body;
    LogInfo(kTag, "SimBrief: HTTP %ld, curl result=%d, response size=%d", reply.status, reply.transport,
            static_cast<int>(body.size()));
    if (!form()->isOpen || fetchForForm != formBuild) {
        // Closed (by its close box, a filing or a flight reset) or built anew meanwhile:
        // the fields the user asked to fill are gone.
        LogInfo(kTag, "SimBrief reply dropped: the File Flight Plan form it was fetched for is closed");
        // The fetch notice would stand on for its whole time otherwise.
        FlashOSD("SimBrief fetch ended: the File Flight Plan form was closed", kInputNoticeSeconds);
        return;
    }
    // A failed transfer, an HTTP error, an empty body, a page that is no JSON plan (a
    // proxy's or maintenance page) or a reply cut short: the notice says which, and nothing
    // is filled.
    const std::string failure = SimBrief_FailureNotice(reply, body, simbriefPilotID);
    if (!failure.empty()) {
        if (reply.transport != 0) LogError(kTag, "SimBrief request failed: %s", reply.transportText.c_str());
        LogInfo(kTag, "%s", SimBrief_PrintableText(body, kFailedReplyLogChars).c_str());
        LogError(kTag, "SimBrief fetch failed: %s", failure.c_str());
        FlashOSD(failure.c_str(), kErrorNoticeSeconds);
        return;
    }

    const SimBriefPlan plan = SimBrief_ExtractPlan(body);
    fillForm(plan);
    const std::vector<std::string> dropped = SimBrief_RouteItemsNotFiled(plan.route);
    if (!dropped.empty()) {
        std::string list;
        for (const std::string& w : dropped) list += " " + w;
        LogInfo(kTag, "SimBrief route items not filed (airways and DCT; the fixes either side are flown direct):%s",
                list.c_str());
    }
    LogInfo(kTag, "SimBrief: dep=%s arr=%s FL=%d airline=%s flt=%s TA_dep=%s TA_arr=%s route=%.80s",
            plan.departure.c_str(), plan.arrival.c_str(), plan.cruiseFL, plan.airline.c_str(),
            plan.flightNumber.c_str(), plan.transitionDepText.c_str(), plan.transitionArrText.c_str(),
            plan.route.c_str());
    FlashOSD(SimBrief_Summary(plan).c_str(), kSummaryNoticeSeconds);
    LogInfo(kTag, "SimBrief fetch completed successfully");
}

}  // namespace

void SimBrief_FormBuilt() { ++formBuild; }

bool SimBrief_FetchInFlight() { return inFlight(); }

bool SimBrief_WaitFetched(long limitMs) { return fetchWorker().WaitFinished(limitMs); }

void SimBrief_FetchAndPopulate() {
    if (!simbriefPilotID[0]) {
        showPrompt();
        return;
    }
    if (inFlight()) {
        // One request at a time: its reply fills the form this click came from.
        fetchForForm = formBuild;
        LogInfo(kTag, "SimBrief fetch already in progress");
        return;
    }
    LogInfo(kTag, "SimBrief fetch started");
    std::string why;
    const std::string url = SimBrief_RequestUrl("username", simbriefPilotID, &why);
    if (url.empty()) {
        LogError(kTag, "SimBrief request not sent: %s", why.c_str());
        FlashOSD(("SimBrief request not sent: " + why).c_str(), kErrorNoticeSeconds);
        return;
    }
    const std::string fallback = SimBrief_RequestUrl("userid", simbriefPilotID, nullptr);
    const char* caFile = std::getenv(kSimBriefCaFileEnv);
    const std::string trusted = caFile ? caFile : "";
    const long timeLimitMs = simbriefRequestTimeLimitMs;
    LogInfo(kTag, "%s", url.c_str());

    // The request runs on the worker; the frame goes on, and the reply is read and the
    // form filled when the worker's completion is drained.
    HttpsSession_GlobalInit();
    fetchForForm = formBuild;
    fetchInFlight = fetchWorker().Submit([url, fallback, trusted, timeLimitMs](const std::atomic<bool>& stop) {
        auto log = std::make_shared<DeferredLog>();
        auto out = std::make_shared<FetchOutcome>(fetchPlan(url, fallback, trusted, timeLimitMs, stop, *log));
        return BackgroundWorker::Completion([log, out] {
            fetchInFlight = false;
            log->Flush();
            applyOutcome(*out);
        });
    });
    if (!fetchInFlight) {
        FlashOSD("SimBrief request failed: the request could not be started", kErrorNoticeSeconds);
        return;
    }
    // Shown while the request is out (two attempts at most); the outcome's notice takes its
    // place.
    FlashOSD("SimBrief: fetching the latest flight plan . . .",
             static_cast<float>(2 * timeLimitMs) / 1000.0f + kFetchNoticeMarginSeconds);
}
