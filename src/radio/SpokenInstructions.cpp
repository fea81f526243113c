#include "radio/SpokenInstructions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string raised(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

// ---- the text as words, marker spans and clause breaks ------------------------------------

enum class Raw { Word, Hash, Star, Break };
struct RawToken {
    Raw kind;
    std::string text;
};

// Every occurrence of the callsign that stands as words of its own becomes a blank; its
// '@' markers go with it.
std::string withoutCallsign(std::string text, const std::string& callsign) {
    text.erase(std::remove(text.begin(), text.end(), '@'), text.end());
    std::string sign = lowered(callsign);
    sign.erase(std::remove(sign.begin(), sign.end(), '@'), sign.end());
    sign = trimmed(sign);
    if (sign.empty()) return text;
    std::string low = lowered(text);
    size_t at = low.find(sign);
    while (at != std::string::npos) {
        const size_t end = at + sign.size();
        const bool own = (at == 0 || !isAlnum(low[at - 1])) && (end >= low.size() || !isAlnum(low[end]));
        if (own) {
            text.replace(at, sign.size(), " ");
            low.replace(at, sign.size(), " ");
            at = low.find(sign, at + 1);
        } else {
            at = low.find(sign, at + 1);
        }
    }
    return text;
}

std::vector<RawToken> lex(const std::string& s) {
    std::vector<RawToken> out;
    size_t i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '#' || ch == '*') {
            const size_t close = s.find(ch, i + 1);
            if (close != std::string::npos && close > i + 1) {
                const std::string inner = trimmed(s.substr(i + 1, close - i - 1));
                if (!inner.empty()) out.push_back({ch == '#' ? Raw::Hash : Raw::Star, inner});
                i = close + 1;
            } else {
                ++i;
            }
            continue;
        }
        if (isAlnum(ch)) {
            size_t e = i;
            while (e < s.size()) {
                const char c = s[e];
                if (isAlnum(c)) {
                    ++e;
                    continue;
                }
                const bool between = e + 1 < s.size() && isAlnum(s[e - 1]) && isAlnum(s[e + 1]);
                if (between && c == '.' && isDigit(s[e - 1]) && isDigit(s[e + 1])) {
                    ++e;
                    continue;
                }
                if (between && (c == '-' || c == '\'' || c == '/')) {
                    ++e;
                    continue;
                }
                break;
            }
            out.push_back({Raw::Word, s.substr(i, e - i)});
            i = e;
            continue;
        }
        if (std::strchr(",.;:!?-", ch)) out.push_back({Raw::Break, ""});
        ++i;
    }
    return out;
}

// ---- words as instruction words and values -----------------------------------------------

// Words that carry nothing of an instruction (greetings, politeness, articles, and the
// nouns whose value says what they are: "altitude", "frequency").
const std::set<std::string>& fillerWords() {
    static const std::set<std::string> kFiller = {
        "the",     "a",         "an",        "and",    "to",    "on",  "for",   "of",   "is",
        "are",     "be",        "please",    "thanks", "thank", "you", "your",  "good", "day",
        "morning", "afternoon", "evening",   "night",  "hello", "hi",  "roger", "sir",  "g'day",
        "flight",  "altitude",  "frequency", "freq",   "fly",   "now", "in"};
    return kFiller;
}

// Known instruction words and their canonical forms; synonyms share one.
const std::vector<std::pair<const char*, const char*>>& instructionWords() {
    static const std::vector<std::pair<const char*, const char*>> kWords = {
        {"climb", "CLIMB"},
        {"climbing", "CLIMB"},
        {"descend", "DESCEND"},
        {"descending", "DESCEND"},
        {"descent", "DESCEND"},
        {"maintain", "MAINTAIN"},
        {"maintaining", "MAINTAIN"},
        {"initial", "INITIAL"},
        {"initially", "INITIAL"},
        {"level", "LEVEL"},
        {"fl", "LEVEL"},
        {"feet", "FEET"},
        {"foot", "FEET"},
        {"ft", "FEET"},
        {"knots", "KNOTS"},
        {"knot", "KNOTS"},
        {"kt", "KNOTS"},
        {"kts", "KNOTS"},
        {"degrees", "DEGREES"},
        {"degree", "DEGREES"},
        {"heading", "HEADING"},
        {"hdg", "HEADING"},
        {"squawk", "SQUAWK"},
        {"squawking", "SQUAWK"},
        {"code", "SQUAWK"},
        {"transponder", "SQUAWK"},
        {"contact", "CONTACT"},
        {"switch", "CONTACT"},
        {"monitor", "MONITOR"},
        {"runway", "RUNWAY"},
        {"rwy", "RUNWAY"},
        {"takeoff", "TAKEOFF"},
        {"take-off", "TAKEOFF"},
        {"lineup", "LINEUP"},
        {"line-up", "LINEUP"},
        {"cleared", "CLEARED"},
        {"clearance", "CLEARED"},
        {"land", "LAND"},
        {"landing", "LAND"},
        {"not", "NOT"},
        {"no", "NOT"},
        {"don't", "NOT"},
        {"dont", "NOT"},
        {"never", "NOT"},
        {"negative", "NOT"},
        {"cannot", "NOT"},
        {"can't", "NOT"},
        {"report", "REPORT"},
        {"call", "REPORT"},
        {"departure", "DEPARTURE"},
        {"arrival", "ARRIVAL"},
        {"turn", "TURN"},
        {"turning", "TURN"},
        {"left", "LEFT"},
        {"right", "RIGHT"},
        {"direct", "DIRECT"},
        {"proceed", "PROCEED"},
        {"expect", "EXPECT"},
        {"expecting", "EXPECT"},
        {"via", "VIA"},
        {"at", "AT"},
        {"until", "UNTIL"},
        {"wind", "WIND"},
        {"qnh", "QNH"},
        {"altimeter", "QNH"},
        {"parking", "PARKING"},
        {"stand", "PARKING"},
        {"gate", "PARKING"},
        {"vacate", "VACATE"},
        {"vacated", "VACATE"},
        {"vacating", "VACATE"},
        {"approved", "APPROVED"},
        {"approve", "APPROVED"},
        {"readback", "READBACK"},
        {"read-back", "READBACK"},
        {"correct", "CORRECT"},
        {"ready", "READY"},
        {"when", "WHEN"},
        {"able", "ABLE"},
        {"wait", "WAIT"},
        {"hold", "HOLD"},
        {"holding", "HOLD"},
        {"short", "SHORT"},
        {"cross", "CROSS"},
        {"crossing", "CROSS"},
        {"taxi", "TAXI"},
        {"taxiing", "TAXI"},
        {"speed", "SPEED"},
        {"reduce", "REDUCE"},
        {"slow", "REDUCE"},
        {"increase", "INCREASE"},
        {"minute", "MINUTES"},
        {"minutes", "MINUTES"},
        {"mile", "MILES"},
        {"miles", "MILES"},
        {"nm", "MILES"},
        {"tower", "TOWER"},
        {"ground", "GROUND"},
        {"delivery", "DELIVERY"},
        {"approach", "APPROACH"},
        {"center", "CENTER"},
        {"centre", "CENTER"},
        {"radar", "RADAR"},
        {"pushback", "PUSHBACK"},
        {"push-back", "PUSHBACK"},
        {"push", "PUSHBACK"},
        {"startup", "STARTUP"},
        {"start-up", "STARTUP"},
        {"start", "STARTUP"},
        {"go-around", "GOAROUND"},
        {"backtrack", "BACKTRACK"},
        {"o'clock", "OCLOCK"},
        {"mayday", "MAYDAY"},
        {"pan-pan", "PANPAN"},
        {"ifr", "IFR"},
        {"vfr", "VFR"},
        {"ils", "ILS"},
    };
    return kWords;
}

// Two words said as one instruction word.
const struct {
    const char* first;
    const char* second;
    const char* word;
} kWordPairs[] = {{"take", "off", "TAKEOFF"},     {"line", "up", "LINEUP"},   {"go", "around", "GOAROUND"},
                  {"push", "back", "PUSHBACK"},   {"start", "up", "STARTUP"}, {"read", "back", "READBACK"},
                  {"back", "track", "BACKTRACK"}, {"do", "not", "NOT"},       {"stand", "by", "STANDBY"}};

// Words bound to the value that follows them and not to the rest of the clause.
bool namesTheNextValue(const std::string& w) {
    static const std::set<std::string> kRole = {"RUNWAY", "LEVEL", "FEET",    "KNOTS", "DEGREES", "HEADING",
                                                "SQUAWK", "VIA",   "AT",      "UNTIL", "DIRECT",  "PARKING",
                                                "QNH",    "SPEED", "MINUTES", "MILES"};
    return kRole.count(w) != 0;
}

// Words that say what the value before them is ("5000 feet", "SUMMA2 departure").
bool namesTheValueBefore(const std::string& w) {
    static const std::set<std::string> kAfter = {"FEET",    "KNOTS",   "DEGREES", "DEPARTURE",
                                                 "ARRIVAL", "MINUTES", "MILES",   "OCLOCK"};
    return kAfter.count(w) != 0;
}

int spokenDigit(const std::string& w) {
    static const struct {
        const char* word;
        int digit;
    } kDigits[] = {{"zero", 0}, {"one", 1},  {"two", 2}, {"three", 3}, {"tree", 3},  {"four", 4}, {"fower", 4},
                   {"five", 5}, {"fife", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}, {"niner", 9}};
    for (const auto& d : kDigits)
        if (w == d.word) return d.digit;
    return -1;
}

// A number as a value: leading zeros and a decimal part's trailing zeros dropped
// ("090" is 90, "127.300" is 127.3).
std::string numberValue(std::string n) {
    if (n.find('.') != std::string::npos) {
        while (n.back() == '0') n.pop_back();
        if (n.back() == '.') n.pop_back();
    }
    size_t z = 0;
    while (z + 1 < n.size() && n[z] == '0' && n[z + 1] != '.') ++z;
    return n.substr(z);
}

bool allDigits(const std::string& s) {
    return !s.empty() && isDigit(s.front()) && isDigit(s.back()) &&
           std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c) || c == '.'; });
}

bool isRunwayDesignator(const std::string& v) {
    size_t n = 0;
    while (n < v.size() && isDigit(v[n])) ++n;
    if (n == 0 || n > 2) return false;
    const int number = std::stoi(v.substr(0, n));
    if (number < 1 || number > 36) return false;
    // A side (L, R, C), or T for a runway numbered by its true heading ("06T").
    return v.size() == n || (v.size() == n + 1 && std::strchr("LRCT", v[n]) != nullptr);
}

enum class Kind { Word, Number, Name, Runway, Break };
struct Token {
    Kind kind;
    std::string text;     // the canonical word or value
    size_t fromWord = 0;  // for a name written as words: 1 + the index of its last word
};

// Spelled digits ("one one eight decimal three", "five thousand") from raw[i]; the
// number's text and the words it took, or 0 words.
std::pair<std::string, size_t> spelledNumber(const std::vector<RawToken>& raw, size_t i) {
    std::string digits;
    long long total = 0;
    bool decimal = false;
    size_t j = i;
    auto wordAt = [&](size_t k) { return k < raw.size() && raw[k].kind == Raw::Word ? lowered(raw[k].text) : ""; };
    while (j < raw.size()) {
        const std::string w = wordAt(j);
        const int d = spokenDigit(w);
        if (d >= 0) {
            // After "thousand" or "hundred" come at most the three digits they leave.
            if (total > 0 && digits.size() >= 3) break;
            digits += static_cast<char>('0' + d);
        } else if ((w == "decimal" || w == "point") && !decimal && !digits.empty() && total == 0 &&
                   spokenDigit(wordAt(j + 1)) >= 0) {
            digits += '.';
            decimal = true;
        } else if ((w == "thousand" || w == "hundred") && !digits.empty() && !decimal && digits.size() <= 6) {
            total += std::stoll(digits) * (w == "thousand" ? 1000 : 100);
            digits.clear();
        } else {
            break;
        }
        ++j;
    }
    if (j == i) return {"", 0};
    if (total > 0) return {std::to_string(total + (digits.empty() ? 0 : std::stoll(digits))), j - i};
    return {digits, j - i};
}

std::vector<Token> tokens(const std::vector<RawToken>& raw) {
    std::vector<Token> out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawToken& r = raw[i];
        if (r.kind == Raw::Break) {
            out.push_back({Kind::Break, ""});
            continue;
        }
        if (r.kind == Raw::Star) {
            out.push_back({Kind::Runway, raised(r.text)});
            continue;
        }
        if (r.kind == Raw::Hash) {
            if (allDigits(r.text))
                out.push_back({Kind::Number, numberValue(r.text)});
            else
                out.push_back({Kind::Name, raised(r.text)});
            continue;
        }
        const std::string w = lowered(r.text);
        if (i + 1 < raw.size() && raw[i + 1].kind == Raw::Word) {
            const std::string next = lowered(raw[i + 1].text);
            bool paired = false;
            for (const auto& p : kWordPairs) {
                if (w == p.first && next == p.second) {
                    out.push_back({Kind::Word, p.word});
                    paired = true;
                    break;
                }
            }
            if (paired) {
                ++i;
                continue;
            }
        }
        const auto spelled = spelledNumber(raw, i);
        if (spelled.second > 0) {
            out.push_back({Kind::Number, numberValue(spelled.first)});
            i += spelled.second - 1;
            continue;
        }
        if (w.size() > 2 && w.compare(0, 2, "fl") == 0 && allDigits(w.substr(2))) {
            out.push_back({Kind::Word, "LEVEL"});
            out.push_back({Kind::Number, numberValue(w.substr(2))});
            continue;
        }
        if (allDigits(w)) {
            out.push_back({Kind::Number, numberValue(w)});
            continue;
        }
        const bool digits = std::any_of(r.text.begin(), r.text.end(), isDigit);
        const bool capitals = std::none_of(r.text.begin(), r.text.end(),
                                           [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
        // A taxiway "A" is no article.
        if (fillerWords().count(w) && !capitals) continue;
        const auto& known = instructionWords();
        const auto k = std::find_if(known.begin(), known.end(), [&](const auto& p) { return w == p.first; });
        if (k != known.end() && !(capitals && w.size() == 1)) {
            out.push_back({Kind::Word, k->second});
            continue;
        }
        if (digits || capitals) {
            // Names written in capitals run on ("PORTLAND INTL").
            if (!out.empty() && out.back().kind == Kind::Name && out.back().fromWord == i) {
                out.back().text += " " + raised(r.text);
                out.back().fromWord = i + 1;
            } else {
                out.push_back({Kind::Name, raised(r.text), i + 1});
            }
            continue;
        }
        out.push_back({Kind::Word, w});
    }
    return out;
}

// ---- values bound to their words ----------------------------------------------------------

bool has(const std::set<std::string>& s, const char* w) { return s.count(w) != 0; }
bool hasWord(const std::vector<std::string>& v, const char* w) { return std::find(v.begin(), v.end(), w) != v.end(); }

SpokenInstruction settle(std::set<std::string> words, const Token* value) {
    SpokenInstruction out;
    if (value) {
        out.value = value->text;
        const bool runway = value->kind == Kind::Runway ||
                            (value->kind == Kind::Name && has(words, "RUNWAY") && isRunwayDesignator(value->text));
        if (runway) {
            // "runway 16L departure" is the departure runway: the runway.
            words.insert("RUNWAY");
            words.erase("DEPARTURE");
        } else if (value->kind == Kind::Name) {
            if (has(words, "DEPARTURE") || has(words, "ARRIVAL") || (has(words, "VIA") && !has(words, "TAXI"))) {
                // "via SUMMA2", "the SUMMA2 departure", "via the SUMMA2 departure": the SID.
                const bool star = has(words, "ARRIVAL");
                for (const char* w : {"DEPARTURE", "ARRIVAL", "VIA", "CLEARED"}) words.erase(w);
                words.insert(star ? "STAR" : "SID");
            } else if (words.size() == 1 && has(words, "CLEARED")) {
                words = {"LIMIT"};
            }
        } else if (value->text.find('.') != std::string::npos && !has(words, "MONITOR")) {
            // A frequency said with its facility is the facility to contact ("tower on 118.3").
            bool measure = false;
            for (const char* w : {"MILES", "KNOTS", "FEET", "DEGREES", "LEVEL", "MINUTES"}) measure |= has(words, w);
            if (!measure) words.insert("CONTACT");
        }
    }
    out.words.assign(words.begin(), words.end());
    return out;
}

std::vector<SpokenInstruction> bindClauses(const std::vector<Token>& t) {
    std::vector<SpokenInstruction> out;
    std::set<std::string> clause, pending, last;
    bool list = false, haveLast = false;
    size_t clauseStart = 0;  // the first instruction of the clause
    auto flush = [&] {
        if (pending.empty()) return;
        std::set<std::string> words = clause;
        words.insert(pending.begin(), pending.end());
        pending.clear();
        // A clause that opens with its value says what it is after it ("#KSEA# information").
        if (out.size() == clauseStart + 1 && out.back().words.empty() && !out.back().value.empty()) {
            Token value{Kind::Name, out.back().value};
            if (allDigits(value.text)) value.kind = Kind::Number;
            out.back() = settle(words, &value);
            return;
        }
        out.push_back(settle(words, nullptr));
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Break) {
            flush();
            clause.clear();
            clauseStart = out.size();
            continue;
        }
        if (t[i].kind == Kind::Word) {
            pending.insert(t[i].text);
            list = false;
            continue;
        }
        const Token& value = t[i];
        std::string after;
        if (i + 1 < t.size() && t[i + 1].kind == Kind::Word && namesTheValueBefore(t[i + 1].text)) after = t[++i].text;
        std::set<std::string> words;
        if (list && pending.empty() && after.empty() && haveLast) {
            // One more of a list ("via A, B", "#SUMMA# #HELNS#").
            words = last;
        } else {
            words = clause;
            words.insert(pending.begin(), pending.end());
            if (!after.empty()) words.insert(after);
            for (const std::string& w : pending)
                if (!namesTheNextValue(w)) clause.insert(w);
            pending.clear();
            last = words;
            haveLast = true;
        }
        out.push_back(settle(words, &value));
        // "tower on 118.3, at the holding point": the clause goes on with the contact.
        if (hasWord(out.back().words, "CONTACT")) clause.insert("CONTACT");
        list = true;
    }
    flush();
    return out;
}

// ---- comparison -------------------------------------------------------------------------

bool isLevelVerb(const std::string& w) { return w == "CLIMB" || w == "DESCEND" || w == "MAINTAIN" || w == "INITIAL"; }

// The verbs of a level: the controller's (c) against the phrase's (p).
bool levelVerbsMatch(const std::vector<std::string>& c, const std::vector<std::string>& p) {
    const bool cC = hasWord(c, "CLIMB"), cD = hasWord(c, "DESCEND"), cM = hasWord(c, "MAINTAIN"),
               cI = hasWord(c, "INITIAL");
    const bool pC = hasWord(p, "CLIMB"), pD = hasWord(p, "DESCEND"), pM = hasWord(p, "MAINTAIN"),
               pI = hasWord(p, "INITIAL");
    const bool pBareMaintain = pM && !pC && !pD && !pI;
    if (pI && !cI) return false;
    if (pC && !(cC || cI)) return false;
    if (pD && !cD) return false;
    if (pBareMaintain && !(cM || cI)) return false;
    if (!pC && !pD && !pM && !pI) return !cC && !cD && !cM && !cI;
    if (cC && !(pC || (pBareMaintain && cM))) return false;
    if (cD && !(pD || (pBareMaintain && cM))) return false;
    if (cI && !(pI || pC || pM)) return false;
    if (cM && !cC && !cD && !cI && !pBareMaintain) return false;
    return true;
}

bool sameInstruction(const SpokenInstruction& c, const SpokenInstruction& p) {
    if (c.value != p.value) return false;
    const bool level = hasWord(c.words, "LEVEL") || hasWord(c.words, "FEET");
    if (!level) return c.words == p.words;
    std::vector<std::string> cw, pw;
    std::copy_if(c.words.begin(), c.words.end(), std::back_inserter(cw),
                 [](const std::string& w) { return !isLevelVerb(w); });
    std::copy_if(p.words.begin(), p.words.end(), std::back_inserter(pw),
                 [](const std::string& w) { return !isLevelVerb(w); });
    return cw == pw && levelVerbsMatch(c.words, p.words);
}

}  // namespace

std::vector<SpokenInstruction> ReadSpokenInstructions(const std::string& text, const std::string& callsign) {
    return bindClauses(tokens(lex(withoutCallsign(text, callsign))));
}

std::string DescribeSpokenInstruction(const SpokenInstruction& instruction) {
    std::string out;
    for (const std::string& w : instruction.words) out += (out.empty() ? "" : " ") + lowered(w);
    if (!instruction.value.empty()) out += (out.empty() ? "" : " ") + instruction.value;
    return "'" + out + "'";
}

std::string SpokenInstructionsDiffer(const std::string& controller, const std::string& phrase,
                                     const std::string& callsign) {
    const std::vector<SpokenInstruction> c = ReadSpokenInstructions(controller, callsign);
    const std::vector<SpokenInstruction> p = ReadSpokenInstructions(phrase, callsign);
    for (const SpokenInstruction& i : p)
        if (i.words.empty() && !i.value.empty()) return "a value bound to no instruction: " + i.value;
    const size_t n = std::min(c.size(), p.size());
    for (size_t i = 0; i < n; ++i) {
        if (!sameInstruction(c[i], p[i]))
            return "instruction " + std::to_string(i + 1) + " " + DescribeSpokenInstruction(c[i]) + " became " +
                   DescribeSpokenInstruction(p[i]);
    }
    if (p.size() > n) return "an instruction added: " + DescribeSpokenInstruction(p[n]);
    if (c.size() > n) return "an instruction left out: " + DescribeSpokenInstruction(c[n]);
    return "";
}
