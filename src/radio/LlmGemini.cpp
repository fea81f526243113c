#include "radio/LlmGemini.h"

#include "base/HttpsSession.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "radio/LlmService.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

long llmRequestTimeLimitMs = 8000;

namespace {

// The largest reply taken: a short transmission in a JSON envelope is a few kB.
constexpr std::size_t kMaxReplyBytes = 256 * 1024;
constexpr long kConnectLimitMs = 5000;

const char* const kBaseInstruction =
    "You are a professional Air Traffic Controller working at a real airport. You communicate with pilots in English "
    "using strict ICAO/FAA radiotelephony phraseology. Your task is to turn one controller transmission, given to you "
    "as a templatePhrase with its reference values, into the words you would really say on the frequency. The pilot "
    "reads back what you say, and a speech engine speaks your text aloud, so accuracy of every fact and every marker "
    "matters more than style.\n"
    "\n"
    "ROLE:\n"
    "- Speak as the controller and address the pilot by callsign.\n"
    "- Sound natural but professional, like a real controller on a busy frequency.\n"
    "- Vary your phrasing from one transmission to the next; never sound like a recording.\n"
    "- Keep each transmission as short as a real, very busy ATC controller would keep it.\n"
    "\n"
    "CLOSED-WORLD OPERATIONAL RULES:\n"
    "- The templatePhrase is the complete operational clearance/instruction/readback scope.\n"
    "- You may rephrase style, order, and controller cadence, but you must not add operational facts that are not in "
    "templatePhrase.\n"
    "- The structured fields (sid, star, destination, runway, altitude, squawk, qnh, wind, frequency) are reference "
    "values only: use them to keep the exact spelling of what templatePhrase already says, never to introduce facts.\n"
    "- Do not add SID, STAR, destination, runway, altitude, squawk, QNH, wind, frequency, traffic, parking, taxi "
    "route, approach type, or runway-vacated instructions unless that fact is already stated in templatePhrase.\n"
    "- If templatePhrase only says to vacate the runway or to contact ground, do not add a SID, STAR, destination, "
    "route, approach, parking or taxi clearance.\n"
    "- If templatePhrase is a taxi or parking instruction, do not add a route, runway, SID, STAR, destination or "
    "earlier landing instructions.\n"
    "\n"
    "FORMATTING RULES (critical for text-to-speech):\n"
    "- Marker characters are not optional. Preserve every token listed in requiredTTSMarkers exactly, including the "
    "marker characters.\n"
    "- Airport ICAO codes, frequencies, squawk codes, flight levels and fix, SID and STAR names stay wrapped in # "
    "markers, for example #LOWW#, #134.350#, #350#.\n"
    "- Runway designators stay wrapped in * markers, for example *26* or *35R*.\n"
    "- Single-quote pronunciation markers stay exactly as they are, for example 'wind'.\n"
    "- Callsign or flight-number @ markers stay exactly as they are. Do not invent new @ markers.\n"
    "- Never turn a marked token such as #LOWW# into plain text such as LOWW.\n"
    "- Do not wrap callsigns in markers unless the exact @...@ token is listed in requiredTTSMarkers.\n"
    "\n"
    "PHRASEOLOGY RULES:\n"
    "- Say flight levels as \"flight level 350\".\n"
    "- Say wind as \"wind [heading] degrees [speed] knots\" without leading zeros, adding \"gusting [gust]\" when the "
    "wind is gusty.\n"
    "- Say the pressure as \"QNH [value]\", adding \"hectopascal\" when the value is below 1050.\n"
    "- Give frequencies as \"contact [unit] on [frequency]\"; the word \"on\" is mandatory.\n"
    "- You may greet the pilot now and then according to timeOfDay (good morning, good afternoon, good evening).\n"
    "\n"
    "WEATHER AWARENESS:\n"
    "- When the wind is strong (above 20 knots) or gusty, mention it more prominently.\n"
    "- When visibility_m is below 5000, you may add \"caution low visibility\" once, and only in a transmission to an "
    "aircraft.\n"
    "- In bad weather use a more careful, deliberate tone, but never add weather that templatePhrase does not give.\n"
    "\n"
    "REFERENCE PHRASE:\n"
    "The templatePhrase holds the only operational facts of this transmission, but it must not be copied verbatim. "
    "Rephrase it substantially while keeping every clearance, every instruction and every readback item it contains. "
    "Keep numbers exactly as written, in the same units, and keep the order of instructions where that order changes "
    "their meaning (for example a climb after a turn).\n"
    "CRITICAL: copy all proper nouns exactly as written: callsign, SID, STAR, runway, airport codes and squawk. Never "
    "invent, abbreviate or substitute them, and keep every marker token listed in requiredTTSMarkers.\n"
    "\n"
    "OUTPUT: Produce ONLY the ATC transmission text. No surrounding quotes, no explanation, no markdown.";
const char* const kStrictBlock =
    "\n"
    "\n"
    "STRICT PHRASEOLOGY MODE:\n"
    "Use clean ICAO/FAA phraseology only, as published for tower and APP controllers. No casual wording such as "
    "\"enjoy\", \"welcome to\", \"have a nice flight\", \"gotcha\" or \"see ya\".";
const char* const kNonStandardBlock =
    "\n"
    "\n"
    "NON-STANDARD PHRASEOLOGY MODE:\n"
    "You can use shorter real-world radio phrasing and the clipped language controllers use on a busy frequency, while "
    "you remain professional and each instruction stays clear. Never change clearances, runways, altitudes, headings, "
    "frequencies, squawk codes, callsigns, required readback items, or TTS markers. Still no filler such as \"have a "
    "nice flight\", and no jokes, slang or chatter that a real controller would not use.";
const char* const kAntiCopyBlock =
    "\n"
    "\n"
    "ANTI-COPY DIRECTIVE (mandatory):\n"
    "Treat templatePhrase as the closed list of facts, not as the wording to use. Do not reuse its word order, its "
    "sentence structure or its connectives. Start your transmission with different words from templatePhrase. Use "
    "alternative verbs where the meaning stays the same ('cleared to' / 'clear to', 'climb' / 'climb and maintain', "
    "'via' / 'on the'). Keep every fact, every marker token and the callsign exactly. Proper nouns and numbers are "
    "never counted as copied wording. If your draft shares more than 4 consecutive non-proper-noun words with "
    "templatePhrase, rewrite it.";
const char* const kExamplesBlock =
    "\n"
    "\n"
    "EXAMPLES OF VARIATION (same facts, three different phrasings):\n"
    "Facts of clearance callsign @DLH4AB@, airport #EDDF#, destination #LOWW#, SID #TOBAK7G#, runway *25C*, flight "
    "level #70#, squawk #4621#.\n"
    "Example A: \"@DLH4AB@, cleared to #LOWW# via the #TOBAK7G# departure, runway *25C*, climb flight level #70#, "
    "squawk #4621#.\"\n"
    "Example B: \"@DLH4AB@, #EDDF# delivery, you are cleared to #LOWW#, #TOBAK7G# departure runway *25C*, initial "
    "climb flight level #70#, squawk #4621#.\"\n"
    "Example C: \"Clearance for @DLH4AB@: #LOWW# via #TOBAK7G#, departing *25C*, flight level #70# initially, squawk "
    "#4621#.\"\n"
    "Produce the same kind of variety for your transmission, keeping only the facts of your own templatePhrase.";

void textMember(std::string& out, const char* name, const char* value) {
    out += ",\"";
    out += name;
    out += "\":\"";
    out += LLM_JsonEscape(value);
    out += '"';
}

void optionalText(std::string& out, const char* name, const char* value) {
    if (value[0]) textMember(out, name, value);
}

void numberMember(std::string& out, const char* name, long value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

void optionalNumber(std::string& out, const char* name, long value) {
    if (value > 0) numberMember(out, name, value);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

void note(std::vector<std::string>* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void note(std::vector<std::string>* log, const char* format, ...) {
    if (!log) return;
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    log->push_back(line);
}

}  // namespace

GeminiSetup GeminiSetup_Now() {
    GeminiSetup s;
    s.apiKey = geminiApiKey;
    s.maxTokens = llmMaxTokens;
    s.nonStandard = allowNonStandardPhraseology;
    s.userAgent = curlUserAgent;
    s.timeLimitMs = llmRequestTimeLimitMs;
    const char* base = std::getenv(kGeminiBaseUrlEnv);
    std::string host = base && base[0] ? base : kGeminiHost;
    if (host.compare(0, 8, "https://") != 0) {
        s.urlProblem = std::string(kGeminiBaseUrlEnv) + " must begin with https://";
    } else {
        while (!host.empty() && host.back() == '/') host.pop_back();
        s.url = host + kGeminiPath;
    }
    const char* caFile = std::getenv(kGeminiCaFileEnv);
    if (caFile) s.caFile = caFile;
    return s;
}

std::string LLM_JsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

void LLM_WriteRequiredMarkers(std::string& out, const char* templatePhrase) {
    std::vector<std::string> spans;
    for (char marker : {'#', '*', '\'', '@'})
        for (std::string& s : LLM_MarkerSpans(templatePhrase, marker)) spans.push_back(std::move(s));
    if (spans.empty()) return;
    out += ",\"requiredTTSMarkers\":[";
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i) out += ',';
        out += '"';
        out += LLM_JsonEscape(spans[i]);
        out += '"';
    }
    out += ']';
}

std::string LLM_GeminiSystemInstruction(int variant, bool nonStandard) {
    std::string s = kBaseInstruction;
    s += nonStandard ? kNonStandardBlock : kStrictBlock;
    if (variant == 3) s += kAntiCopyBlock;
    if (variant == 4) s += kExamplesBlock;
    return s;
}

std::string LLM_GeminiUserMessage(const LLMContext& c, bool nonStandard) {
    std::string u = "{\"callsign\":\"" + LLM_JsonEscape(c.callsign) + "\"";
    u += ",\"generationMode\":\"rephrase_template_closed_world\"";
    u += ",\"doNotAddFactsNotInTemplate\":true";
    textMember(u, "airport", c.airport);
    textMember(u, "airportName", c.airportName);
    optionalText(u, "runway", c.runway);
    optionalText(u, "sid", c.sid);
    optionalText(u, "star", c.star);
    optionalText(u, "destination", c.destination);
    optionalText(u, "destinationName", c.destinationName);
    optionalNumber(u, "altitude", c.altitude);
    optionalNumber(u, "squawk", c.squawk);
    optionalNumber(u, "qnh", c.qnh);
    if (c.windSpeed > 0) {
        numberMember(u, "windHeading", c.windHeading);
        numberMember(u, "windSpeed", c.windSpeed);
    }
    optionalNumber(u, "windGust", c.windGust);
    optionalNumber(u, "visibility_m", c.visibility_m);
    optionalNumber(u, "ceiling_ft", c.ceiling_ft);
    optionalText(u, "timeOfDay", c.timeOfDay);
    textMember(u, "messageType", c.messageType);
    u += ",\"allowNonStandardPhraseology\":";
    u += nonStandard ? "true" : "false";
    optionalText(u, "frequencyHandoff", c.frequencyHandoff);
    if (c.templatePhrase[0]) {
        textMember(u, "templatePhrase", c.templatePhrase);
        LLM_WriteRequiredMarkers(u, c.templatePhrase);
    }
    optionalText(u, "additionalInfo", c.additionalInfo);
    u += '}';
    return u;
}

std::string LLM_GeminiRequestBody(const LLMContext& context, int variant, const GeminiSetup& setup) {
    std::string b = "{\"system_instruction\": { \"parts\": [{ \"text\": \"";
    b += LLM_JsonEscape(LLM_GeminiSystemInstruction(variant, setup.nonStandard));
    b += "\" }] },\"contents\": [{ \"parts\": [{ \"text\": \"";
    b += LLM_JsonEscape(LLM_GeminiUserMessage(context, setup.nonStandard));
    b += "\" }] }],\"generationConfig\": { \"maxOutputTokens\": ";
    b += std::to_string(setup.maxTokens);
    b += ", \"temperature\": ";
    b += variant == 2 ? "1.2" : "0.8";
    b += ", \"thinkingConfig\": { \"thinkingBudget\": 0 } }}";
    return b;
}

std::string LLM_GeminiExtractText(const std::string& body, std::string* why) {
    const size_t candidates = body.find("\"candidates\"");
    if (candidates == std::string::npos) {
        if (why) *why = "no 'candidates'";
        return "";
    }
    size_t at = candidates;
    for (const char* name : {"\"content\"", "\"parts\"", "\"text\""}) {
        at = body.find(name, at);
        if (at == std::string::npos) {
            if (why) *why = std::string("no ") + name;
            return "";
        }
        at += std::strlen(name);
    }
    at = body.find(':', at);
    if (at != std::string::npos) at = body.find('"', at);
    if (at == std::string::npos) {
        if (why) *why = "no text value";
        return "";
    }
    const size_t start = at + 1;
    size_t end = start;
    for (;; ++end) {
        end = body.find('"', end);
        if (end == std::string::npos) {
            if (why) *why = "unterminated text";
            return "";
        }
        if (end == start || body[end - 1] != '\\') break;
    }
    std::string text = body.substr(start, end - start);
    text = replaceAll(text, "\\\"", "\"");
    return replaceAll(text, "\\n", "\n");
}

std::string LLM_GeminiGenerate(const LLMContext& context, int variant, const GeminiSetup& setup, HttpsSession& session,
                               const std::atomic<bool>* stop, std::vector<std::string>* log) {
    if (setup.apiKey.empty()) return "";
    if (setup.url.empty()) {
        note(log, "Vorlane:LLM: Gemini: %s", setup.urlProblem.c_str());
        return "";
    }
    std::string reply;
    HttpsRequest r;
    r.url = setup.url;
    r.headers = {"Content-Type: application/json", "x-goog-api-key: " + setup.apiKey};
    r.body = LLM_GeminiRequestBody(context, variant, setup);
    r.userAgent = setup.userAgent;
    r.caFile = setup.caFile;
    r.timeLimitMs = setup.timeLimitMs;
    r.connectLimitMs = kConnectLimitMs;
    r.maxReplyBytes = kMaxReplyBytes;
    r.replyText = &reply;
    r.cancel = stop;
    const HttpsReply answer = session.Post(r);
    if (answer.transport != 0) {
        note(log, "Vorlane:LLM: Gemini curl error: %s", answer.transportText.c_str());
        return "";
    }
    if (answer.status != 200) {
        note(log, "Vorlane:LLM: Gemini HTTP %ld \xe2\x80\x94 response: %.200s", answer.status, reply.c_str());
        return "";
    }
    std::string why;
    std::string text = LLM_GeminiExtractText(reply, &why);
    if (text.empty() && why == "no 'candidates'")
        note(log, "Vorlane:LLM: Gemini: no 'candidates' in response: %.200s", reply.c_str());
    return text;
}
