// Parser::readAptDat: finds one airport in an apt.dat file from the index offset and reads
// its rows until the next airport's header. This file holds the reading loop, the search
// for the header, the frequency, runway and parking rows and the closing steps; the flow
// rows are in ParserFlows.cpp, the pavement, linear-feature and taxi network rows in
// ParserTaxiNetwork.cpp.
#include "base/FileUtils.h"
#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "XPLMUtilities.h"
#include "airport/AptDatRead.h"
#include "airport/ParserLineReader.h"
#include "airport/ParserReader.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"

// The reader's lists of a model, emptied (their storage kept), made on first use.
aptdat::TaxiState& aptdat::FreshTaxiState(std::unique_ptr<Parser::ReaderLists>& lists) {
    if (!lists) lists = std::make_unique<TaxiState>();
    TaxiState& taxi = static_cast<TaxiState&>(*lists);
    taxi.reset();
    return taxi;
}

// ---------------------------------------------------------------------------------------
// Field conversions

namespace {

// The usual apt.dat number, digits with an optional fraction and no exponent, whose
// digits make an integer m of at most 2^53 with at most 22 of them after the point: it is
// exactly m / 10^k with both operands exact doubles, so one division gives the correctly
// rounded double, the same value the full conversion gives. Nearly every field of the
// file takes this path. False, leaving value alone, for anything else (the caller then
// converts in full).
// Eight digits at p as one number, read at once; false when one of them is no digit.
inline bool eightDigits(const char* p, std::uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if ((((v + 0x4646464646464646ULL) | (v - 0x3030303030303030ULL)) & 0x8080808080808080ULL) != 0) return false;
    v -= 0x3030303030303030ULL;
    v = v * 10 + (v >> 8);  // pairs of digits
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    value = static_cast<std::uint32_t>(v);
    return true;
#else
    (void)p;
    (void)value;
    return false;
#endif
}

bool simpleDecimal(const char* first, const char* last, double& value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::ptrdiff_t kMaxDigits = 19;  // no uint64 overflow
    const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    std::uint64_t m = 0;
    const char* p = first;
    for (; p != last && digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    std::ptrdiff_t digits = p - first;
    std::ptrdiff_t fraction = 0;
    if (p != last && *p == '.') {
        const char* const point = ++p;
        std::uint64_t eight;
        if (last - p >= 8 && eightDigits(p, eight)) {
            m = m * 100000000 + eight;
            p += 8;
        }
        for (; p != last && digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        fraction = p - point;
        digits += fraction;
    }
    // Text after the number (an exponent or anything else), no digit at all, too many.
    if (p != last || digits == 0 || digits > kMaxDigits || fraction > 22 || m > (std::uint64_t{1} << 53)) return false;
    value = static_cast<double>(m) / kPowersOfTen[fraction];
    return true;
}

// The correctly rounded double d as the correctly rounded float of the same decimal:
// the double rounded to float is that float unless d lies exactly halfway between two
// floats (rounding twice could then go the wrong way), or outside the normal float range.
bool roundsToFloat(double d, float& value) {
    if (d != 0.0 && !(d >= std::numeric_limits<float>::min() && d <= std::numeric_limits<float>::max())) return false;
    // Halfway: of the 29 bits a double has beyond a float's 24, only the first is set.
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == std::uint64_t{1} << 28) return false;
    value = static_cast<float>(d);
    return true;
}

bool simpleDecimal(const char* first, const char* last, float& value) {
    double d;
    return simpleDecimal(first, last, d) && roundsToFloat(d, value);
}

// The sign of a number field: moves first past it; true for '-'.
bool takeSign(const char*& first, const char* last) {
    if (first == last || (*first != '+' && *first != '-')) return false;
    return *first++ == '-';
}

bool startsNumber(const char* first, const char* last) {
    return first != last && (std::isdigit(static_cast<unsigned char>(*first)) || *first == '.');
}

// Whether the decimal number at first (digits, an optional fraction and exponent) is below
// 1 in size: its first significant digit stands after the point, or its exponent brings it
// there. A number with no significant digit counts as small.
bool belowOne(const char* first, const char* last) {
    long magnitude = 0;  // the power of ten of the first significant digit
    bool significant = false, afterPoint = false;
    const char* p = first;
    for (; p != last && (std::isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && !afterPoint)); ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!significant && *p != '0') {
            significant = true;
            if (afterPoint) --magnitude;
        } else if (significant && !afterPoint) {
            ++magnitude;
        } else if (!significant && afterPoint) {
            --magnitude;
        }
    }
    if (!significant) return true;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) ++p;
        long exponent = 0;
        for (; p != last && std::isdigit(static_cast<unsigned char>(*p)); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

// Reads a number the way stream extraction does: an optional sign, then digits with an
// optional fraction and exponent; hexadecimal, "inf" and "nan" are not numbers here. A
// number too large for the type (1e40 for a float) reads as NaN: it is out of range, and
// fails every range check instead of passing as the largest value. A number too small
// for it (1e-50 for a float) reads as 0, the nearest value the type holds.
template <typename T>
T leadingNumber(std::string_view field) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    const bool negative = takeSign(first, last);
    if (!startsNumber(first, last)) return T(0);
    T value = T(0);
    if (!simpleDecimal(first, last, value)) {
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            if (belowOne(first, last)) return negative ? -T(0) : T(0);
            return std::numeric_limits<T>::quiet_NaN();
        } else if (result.ec != std::errc()) {
            return T(0);
        }
    }
    return negative ? -value : value;
}

}  // namespace

int Parser::ParseFrequency(std::string_view field) {
    const double value = leadingNumber<double>(field);
    if (!(value > std::numeric_limits<int>::min() && value < std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(value);
}

double Parser::ParseDouble(std::string_view field) { return leadingNumber<double>(field); }

float Parser::ParseFloat(std::string_view field) { return leadingNumber<float>(field); }

int Parser::ParseInt(std::string_view field) { return aptdat::IntValue(field); }

std::string Parser::ReplaceAll(std::string text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return text;
    std::size_t at;
    while ((at = text.find(search)) != std::string::npos) text.replace(at, search.size(), replacement);
    return text;
}

namespace aptdat {

void ParseDoubleAndFloat(std::string_view field, double& asDouble, float& asFloat) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    const bool negative = takeSign(first, last);
    double d;
    float f;
    if (startsNumber(first, last) && simpleDecimal(first, last, d) && roundsToFloat(d, f)) {
        asDouble = negative ? -d : d;
        asFloat = negative ? -f : f;
        return;
    }
    asDouble = Parser::ParseDouble(field);
    asFloat = Parser::ParseFloat(field);
}

int IntValue(std::string_view field) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    if (first != last && *first == '+') ++first;
    // Up to nine digits (the usual row code or field) cannot overflow; a longer run of
    // digits goes to the full conversion.
    int value = 0;
    const char* p = first;
    while (p != last && p - first < 9 && static_cast<unsigned char>(*p - '0') < 10) value = value * 10 + (*p++ - '0');
    if (p != first && (p == last || static_cast<unsigned char>(*p - '0') >= 10)) return value;
    const auto result = std::from_chars(first, last, value, 10);
    if (result.ec == std::errc::result_out_of_range)
        return (first != last && *first == '-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return result.ec == std::errc() ? value : 0;
}

std::string Row::join(std::size_t first) const {
    std::string out;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (i > first) out += ' ';
        out.append(tokens[i].data(), tokens[i].size());
    }
    return out;
}

void DevLog(const char* format, ...) {
    if (!Log_DeveloperMode()) return;
    char text[kLogFormatBufferSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    PrintDebugLocal(kTag, text);
}

void SkipLog(const char* key, const char* format, ...) {
    if (!Log_DeveloperMode()) return;
    char text[kLogFormatBufferSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    PrintDebugThrottled(key, kTag, text);
}

}  // namespace aptdat

// ---------------------------------------------------------------------------------------
// The reader

namespace {

using aptdat::DevLog;
using aptdat::IntValue;
using aptdat::Row;
using aptdat::SkipLog;

constexpr std::size_t kLineBufferSize = 2048;
constexpr int kRunwayRowTokens = 22;
constexpr int kMaxGroundFrequency = 13698;  // rows 50-56 above this (10 kHz units) are ignored
constexpr double kFakeTowerFrequency = 12685;

// Characters that end a token: the separators and the terminator.
struct TokenEnds {
    bool at[256] = {};
    constexpr TokenEnds() {
        at[static_cast<unsigned char>(' ')] = at[static_cast<unsigned char>('\t')] = true;
        at[static_cast<unsigned char>('\r')] = at[static_cast<unsigned char>('\n')] = true;
        at[0] = true;
    }
    bool operator()(char c) const { return at[static_cast<unsigned char>(c)]; }
};
[[maybe_unused]] constexpr TokenEnds kTokenEnd;  // read by the scan without SSE2 below

#if defined(__SSE2__)
// For the 16 characters at line: bit k of *separators set when line[k] is a blank, tab,
// CR or LF, of the result when it is a NUL.
inline unsigned characterBits(const char* line, unsigned* separators) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    *separators = static_cast<unsigned>(_mm_movemask_epi8(m));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}
#endif

// Splits the line in place: the tokens are views into the line buffer. The line ends at
// its first NUL; with SSE2 the buffer must hold 15 readable bytes after it (what they
// hold does not matter), as the line is looked at 16 characters at a time.
void splitRow(const char* line, Row& row) {
    row.tokens.clear();
#if defined(__SSE2__)
    std::size_t start = 0;
    bool inToken = false;
    for (std::size_t base = 0;; base += 16) {
        unsigned separators;
        const unsigned nul = characterBits(line + base, &separators);
        // The NUL and whatever follows it end the line like separators.
        if (nul != 0) separators |= ~0u << __builtin_ctz(nul);
        separators &= 0xFFFFu;
        unsigned characters = ~separators & 0xFFFFu;
        for (;;) {
            if (!inToken) {
                if (characters == 0) break;
                const int k = __builtin_ctz(characters);
                start = base + static_cast<std::size_t>(k);
                separators &= ~0u << k;
                inToken = true;
            } else {
                if (separators == 0) break;
                const int k = __builtin_ctz(separators);
                row.tokens.emplace_back(line + start, base + static_cast<std::size_t>(k) - start);
                characters &= ~0u << k;
                inToken = false;
            }
        }
        if (nul != 0) break;
    }
#else
    const char* p = line;
    for (;;) {
        while (*p != '\0' && kTokenEnd(*p)) ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (!kTokenEnd(*p)) ++p;
        row.tokens.emplace_back(start, static_cast<std::size_t>(p - start));
    }
#endif
    row.code = row.tokens.empty() ? 0 : IntValue(row.tokens[0]);
}

bool isHeaderCode(int code) { return code == 1 || code == 16 || code == 17; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// The emergency channel, in kHz.
constexpr double kEmergencyKHz = 121500.0;

// Two frequencies nearer than this are one channel written in different units.
constexpr double kSameChannelKHz = 10.0;

// A frequency row's number in kHz. Rows 50 to 56 write it in tens of kHz, so a 25 kHz
// channel loses its last digit there: 12307 is 123.075 MHz and 12302 is 123.025 MHz, the
// channels a radio tunes. Rows 1050 to 1056 write kHz.
double frequencyRowKHz(int value) {
    if (value >= 99999) return value;
    const int last = value % 10;
    return value * 10.0 + (last == 2 || last == 7 ? 5.0 : 0.0);
}

void listFrequency(std::vector<double>& list, double kHz) {
    if (kHz != 0.0 && std::find(list.begin(), list.end(), kHz) == list.end()) list.push_back(kHz);
}

// Rows 50 to 56 and 1050 to 1056.
void readFrequency(Parser& model, const Row& row) {
    struct Slot {
        double Parser::*member;
        const char* found;
        const char* extended;
    };
    static const Slot slots[7] = {
        {&Parser::atisFrequency, "atisFrequency found: '%s', parsed in %f",
         "atisFrequency extended for 8.33 support to: %f"},
        {&Parser::towerFrequency, "radio information found (used as tower): '%s', parsed in %f",
         "towerFrequency extended for 8.33 support to: %f"},
        {&Parser::deliveryFrequency, "deliveryFrequency found: '%s', parsed in %f",
         "deliveryFrequency extended for 8.33 support to: %f"},
        {&Parser::groundFrequency, "groundFrequency found: '%s', parsed in %f",
         "groundFrequency extended for 8.33 support to: %f"},
        {&Parser::towerFrequency, "towerFrequency found: '%s', parsed in %f",
         "towerFrequency extended for 8.33 support to: %f"},
        {&Parser::approachFrequency, "approachFrequency found: '%s', parsed in %f",
         "approachFrequency extended for 8.33 support to: %f"},
        {&Parser::departureFrequency, "departureFrequency found: '%s', parsed in %f",
         "departureFrequency extended for 8.33 support to: %f"},
    };
    if (row.size() < 2) {
        SkipLog("aptdat frequency row", "row %d without a frequency skipped", row.code);
        return;
    }
    const bool legacy = row.code < 1000;
    if (legacy && IntValue(row[1]) > kMaxGroundFrequency) return;
    const int kind = row.code % 50;  // 0 ATIS ... 6 departure
    const Slot& slot = slots[kind];
    double& member = model.*slot.member;
    // A radio (51) row stands in for the tower only while no tower frequency was read.
    if (kind == 1 && member != 0.0) return;
    // Of two delivery frequencies the first listed is the airport's clearance frequency, the
    // one its charts and the simulator's map give first; a later row only refines it (the
    // same channel in 8.33 kHz units).
    if (kind == 2 && member != 0.0) {
        const double laterKHz = frequencyRowKHz(Parser::ParseFrequency(row[1]));
        if (std::fabs(laterKHz - member) >= kSameChannelKHz) {
            listFrequency(model.listedFrequencies.delivery, laterKHz);
            return;
        }
    }

    const int value = Parser::ParseFrequency(row[1]);
    // 121.500 MHz is the emergency channel every station guards (Bilbao lists it as "EMG"
    // among its tower rows): it stands in for a controller's frequency only while the
    // airport gives no other, and never replaces one already read.
    const double kHz = value < 99999 ? frequencyRowKHz(value) : value;
    if (kHz == kEmergencyKHz && member != 0.0) return;
    member = value;
    if (Log_DeveloperMode()) DevLog(slot.found, std::string(row[1]).c_str(), member);
    if (value < 99999) {
        member = frequencyRowKHz(value);
        DevLog(slot.extended, member);
    }
    std::vector<double>* const listed[7] = {&model.listedFrequencies.atis,     nullptr,
                                            &model.listedFrequencies.delivery, &model.listedFrequencies.ground,
                                            &model.listedFrequencies.tower,    &model.listedFrequencies.approach,
                                            &model.listedFrequencies.departure};
    if (listed[kind] != nullptr) listFrequency(*listed[kind], member);
}

// At the end of a read: of several delivery frequencies the first listed is the airport's
// clearance frequency, unless ground or the tower works on it too and a later delivery row
// gives one of delivery's own. Such a first row says that ground or the tower also gives
// clearances; the channel a pilot asks for the clearance on is delivery's own one.
void takeOwnDeliveryFrequency(Parser& model) {
    const Parser::ListedFrequencies& listed = model.listedFrequencies;
    const auto sharedWithGroundOrTower = [&](double kHz) {
        return kHz == model.groundFrequency || kHz == model.towerFrequency ||
               std::find(listed.ground.begin(), listed.ground.end(), kHz) != listed.ground.end() ||
               std::find(listed.tower.begin(), listed.tower.end(), kHz) != listed.tower.end();
    };
    if (model.deliveryFrequency == 0.0 || !sharedWithGroundOrTower(model.deliveryFrequency)) return;
    for (double kHz : listed.delivery)
        if (!sharedWithGroundOrTower(kHz)) {
            DevLog("deliveryFrequency %f is ground's or the tower's too: %f taken", model.deliveryFrequency, kHz);
            model.deliveryFrequency = kHz;
            return;
        }
}

// At the end of a read: where the last tower row and the last ground row name one channel
// and each lists another of its own (Christchurch: tower 118.3 and 125.0, ground 121.9 and
// 125.0), the tower and ground each take the last of their own. On one channel the tower's
// "contact ground" named the frequency the pilot was already on, and ground never answered.
// Where either has no other the shared channel stays (a field whose ground is its tower).
void takeOwnTowerAndGroundFrequencies(Parser& model) {
    if (model.towerFrequency == 0.0 || model.towerFrequency != model.groundFrequency) return;
    const Parser::ListedFrequencies& listed = model.listedFrequencies;
    const auto lastOwn = [](const std::vector<double>& own, const std::vector<double>& other) {
        for (auto it = own.rbegin(); it != own.rend(); ++it)
            if (std::find(other.begin(), other.end(), *it) == other.end()) return *it;
        return 0.0;
    };
    const double tower = lastOwn(listed.tower, listed.ground), ground = lastOwn(listed.ground, listed.tower);
    if (tower == 0.0 || ground == 0.0) return;
    DevLog("tower and ground both on %f: the tower takes %f, ground %f", model.towerFrequency, tower, ground);
    model.towerFrequency = tower;
    model.groundFrequency = ground;
}

// Row 100: two runway ends. A row whose thresholds are not both places on the globe (a
// number out of range reads as NaN) is left out whole: such an end could never be flown to,
// and its other end would have no direction. The first such row of a read is logged.
void readRunway(Parser& model, const Row& row, float magVar, int& refused) {
    if (row.size() < kRunwayRowTokens) {
        SkipLog("aptdat runway row", "runway row with %zu of %d fields skipped", row.size(), kRunwayRowTokens);
        return;
    }
    Parser::runway ends[2];
    const float width = Parser::ParseFloat(row[1]);
    for (int e = 0; e < 2; ++e) {
        const std::size_t base = e == 0 ? 8 : 17;
        Parser::runway& end = ends[e];
        const std::string_view designator = row[base];
        end.number = IntValue(designator);
        if (!CopyText(end.name, designator))
            SkipLog("aptdat runway designator", "runway designator '%.*s' cut to %zu characters",
                    static_cast<int>(designator.size()), designator.data(), sizeof end.name - 1);
        end.width = width;
        end.lat = Parser::ParseFloat(row[base + 1]);
        end.lon = Parser::ParseFloat(row[base + 2]);
        end.displacedThreshold = Parser::ParseFloat(row[base + 3]);
        if (end.displacedThreshold == 0.0f) end.displacedThreshold = Parser::ParseFloat(row[base + 4]);
    }
    const auto onTheGlobe = [](const Parser::runway& end) {
        return std::isfinite(end.lat) && std::isfinite(end.lon) && std::fabs(end.lat) <= 90.0f &&
               std::fabs(end.lon) <= 180.0f;
    };
    if (!onTheGlobe(ends[0]) || !onTheGlobe(ends[1])) {
        if (refused++ == 0)
            LogError(aptdat::kTag, "runway %s/%s at %.*s %.*s, %.*s %.*s is not on the globe: left out", ends[0].name,
                     ends[1].name, static_cast<int>(row[9].size()), row[9].data(), static_cast<int>(row[10].size()),
                     row[10].data(), static_cast<int>(row[18].size()), row[18].data(), static_cast<int>(row[19].size()),
                     row[19].data());
        else
            SkipLog("aptdat runway position", "runway %s/%s (off the globe) skipped", ends[0].name, ends[1].name);
        return;
    }

    const double lat1 = ends[0].lat, lon1 = ends[0].lon, lat2 = ends[1].lat, lon2 = ends[1].lon;
    const double x = 60.0 * std::fabs(lon2 - lon1) * std::cos(0.5 * (lat1 + lat2) * geo::kDegToRadFlat);
    const double y = 60.0 * std::fabs(lat2 - lat1);
    const double d = std::sqrt(x * x + y * y);
    double heading1;
    if (d < 0.0001) {
        heading1 = 0.0;
    } else {
        const auto angle = [&](double v) { return std::asin(std::clamp(v / d, -1.0, 1.0)) * geo::kRadToDeg; };
        const bool east = lon2 > lon1;
        const bool north = lat2 > lat1;
        if (east && north)
            heading1 = angle(x);
        else if (east)
            heading1 = 90.0 + angle(y);
        else if (!north)
            heading1 = 180.0 + angle(x);
        else
            heading1 = 270.0 + angle(y);
        if (heading1 < 0.0) heading1 += 360.0;
        if (heading1 > 360.0) heading1 -= 360.0;
    }
    double heading2 = heading1 - 180.0;
    if (heading2 < 0.0) heading2 += 360.0;
    ends[0].heading = static_cast<float>(heading1);
    ends[1].heading = static_cast<float>(heading2);

    model.runways.push_back(ends[0]);
    model.runways.push_back(ends[1]);
    // A hard runway is paved from end to end over its width (its shoulders left out).
    if (aptdat::HardSurface(Parser::ParseInt(row[2]))) {
        Parser::pavedArea strip = aptdat::RunwayStrip(lat1, lon1, lat2, lon2, width);
        if (!strip.rings.empty()) model.pavedAreas.push_back(std::move(strip));
    }
    if (Log_DeveloperMode()) {
        for (const Parser::runway& end : ends)
            DevLog("Runway found: '%i' '%s' lat'%f' lon'%f' heading %.2f", end.number, end.name, end.lat, end.lon,
                   end.heading);
        char text[128];
        std::snprintf(text, sizeof text, "Runway length: %.4f magnetic variation: %.2f", d, magVar);
        WriteLogLine(text);
    }
}

// Rows 15 and 1300. Returns true when the parking was kept; every well-formed row 15 also
// goes into legacyStarts, whatever its name.
bool readParking(Parser& model, const Row& row, int counter, std::vector<Parser::parking>& legacyStarts) {
    const bool legacy = row.code == 15;
    if (row.size() < (legacy ? 5u : 6u)) {
        SkipLog(legacy ? "aptdat 15 row" : "aptdat 1300 row", "parking row %d with %zu fields skipped", row.code,
                row.size());
        return false;
    }
    const std::string kind = upper(row[4]);
    Parser::parking p;
    p.index = counter;
    // Tokens never hold tab, CR or LF: the split takes them out of the name.
    p.name = row.join(legacy ? 4 : 6);
    if (!legacy) p.aircraftTypes = std::string(row[5]);
    p.legacy = legacy;
    p.isGate = kind.find("GATE") != std::string::npos ? 1 : 0;
    p.lat = Parser::ParseFloat(row[1]);
    p.lon = Parser::ParseFloat(row[2]);
    p.heading = Parser::ParseFloat(row[3]);
    if (legacy) {
        legacyStarts.push_back(p);
        legacyStarts.back().isGate = upper(p.name).find("GATE") != std::string::npos ? 1 : 0;
    }
    if (legacy ? !containsAny(kind, {"GATE", "TERMINAL", "APRON", "RAMP"})
               : !containsAny(kind, {"GATE", "TIE_DOWN", "HANGAR", "MISC", "TERMINAL", "APRON", "RAMP"}))
        return false;
    model.parkings.push_back(std::move(p));
    return true;
}

enum class Search { Seeking, Skipping, Inside };

struct ReadState {
    explicit ReadState(aptdat::TaxiState& t) : taxi(t) {}
    aptdat::FlowState flow;
    aptdat::TaxiState& taxi;
    int parkings = 0;
    int refusedRunways = 0;                     // rows 100 left out for a threshold off the globe
    bool lastRowKeptParking = false;            // the row before was a row 1300 kept as a parking
    std::vector<Parser::parking> legacyStarts;  // every row 15, whatever its name, in file order
};

void dispatch(Parser& model, ReadState& st, const Row& row, float magVar) {
    const int code = row.code;
    if (st.taxi.contourOpen && (code < 110 || code > 116)) {
        aptdat::CommitPavementFeature(st.taxi);
        aptdat::ClosePavedArea(st.taxi);
        st.taxi.contourOpen = false;
    }
    if ((code >= 50 && code <= 56) || (code >= 1050 && code <= 1056)) {
        readFrequency(model, row);
    } else if (code == 100) {
        readRunway(model, row, magVar, st.refusedRunways);
    } else if (code == 15 || code == 1300) {
        const bool kept = readParking(model, row, st.parkings, st.legacyStarts);
        if (kept) ++st.parkings;
        st.lastRowKeptParking = kept && code == 1300;
        return;
    } else if (code == 1301) {
        // The size letter of the parking of the row before (the row says nothing else the
        // plugin uses: the operation type and the airlines).
        if (st.lastRowKeptParking && row.size() >= 2 && !model.parkings.empty()) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(row[1][0])));
            if (row[1].size() == 1 && letter >= 'A' && letter <= 'F') model.parkings.back().sizeClass = letter;
        }
    } else if ((code >= 110 && code <= 116) || code == 120 || (code >= 1200 && code <= 1202)) {
        aptdat::ReadTaxiRow(model, st.taxi, row);
    } else if (code == 1000 || code == 1001 || code == 1100 || code == 1110) {
        aptdat::ReadFlowRow(model, st.flow, row);
    }
    st.lastRowKeptParking = false;
}

void printShortHeader(const Row& row, const char* line) {
    for (std::string_view t : row.tokens) LogStdout("%.*s|", static_cast<int>(t.size()), t.data());
    LogStdout("\n%s\n", line);
}

}  // namespace

namespace {
// The limit of the read this thread makes now (AptDat_ReadWithin); 0: none.
thread_local long long readLimitBytes = 0;
thread_local const std::atomic<bool>* readStop = nullptr;
// The reads made so far, every thread's (the off-frame reads run on workers).
std::atomic<unsigned long long> readsMade{0};
}  // namespace

int AptDat_ReadWithin(Parser& model, const std::string& ident, const std::string& path, long offset, float magVar,
                      long long maxBytes, const std::atomic<bool>* stop) {
    readLimitBytes = maxBytes;
    readStop = stop;
    const int found = model.readAptDat(ident, path, offset, magVar);
    readLimitBytes = 0;
    readStop = nullptr;
    return found;
}

int Parser::readAptDat(const std::string& ident, const std::string& path, long offset, float magVar) {
    const long long maxBytes = readLimitBytes;
    const std::atomic<bool>* stop = readStop;
    readLimitBytes = 0;
    readStop = nullptr;
    DevLog("Entering function");
    WriteLogLine("-------------------------- Parser started!!! --------------------------");

    // Empty the model; the lists keep their storage, so that reading again into the same
    // model does not grow them from nothing.
    towerFrequency = groundFrequency = deliveryFrequency = 0.0;
    approachFrequency = departureFrequency = atisFrequency = 0.0;
    listedFrequencies = ListedFrequencies();
    runways.clear();
    runwayInUseDepartures.clear();
    runwayInUseArrivals.clear();
    flows.clear();
    parkings.clear();
    // The taxi nodes go to the reader, which may make the new ones in their place (their
    // lists and names keep their storage).
    std::vector<linePoint> oldNodes = std::move(puntiTaxi);
    puntiTaxi.clear();
    taxiEdges.clear();
    nodeIdToIndex.clear();
    holdShortPoints.clear();
    linearFeatures.clear();
    pavementEdges.clear();
    pavedAreas.clear();
    airportFound = 0;
    readNumber = ++readsMade;
    gruppoTaxi = -1;
    lastFeatureNode = -1;
    lastNodeIndex = -1;

    FILE* file = OpenRegularFile(path, kAptDatMaxBytes);
    if (file == nullptr) {
        const std::string text = "Error opening file: " + path;
        PrintInfoLoca2(aptdat::kTag, text.c_str());
        return 0;
    }
    {
        const std::string text = "File opened: " + path;
        PrintInfoLoca2(aptdat::kTag, text.c_str());
    }

    ReadState st(aptdat::FreshTaxiState(readerStorage_.lists));
    st.taxi.spareNodes = std::move(oldNodes);
    Search state = Search::Seeking;
    long rewindOffset = -1;
    long lastHeaderOffset = -1;
    std::string lastHeaderIdent;
    bool readError = false;

    // Room for the 15 bytes the row split may look at past a line's end.
    char line[kLineBufferSize + 15] = {};
    Row row;
    row.tokens.reserve(64);

    // The reading starts at the offset, whatever lies there: the rest of a line when the
    // offset falls inside one. An offset that cannot be moved to (a negative one) leaves
    // the file at its start, and the airport is searched from there.
    aptdat::LineSource source(file);
    if (offset != 0 && !source.seek(offset))
        LogError(aptdat::kTag, "cannot move to offset %ld in %s; searching '%s' from the start of the file", offset,
                 path.c_str(), ident.c_str());

    bool cut = false;
    bool firstLine = true;
    // The bytes gone through, forward only (a rewind to an alias's header counts nothing).
    long long bytesRead = 0;
    long lastOffset = source.offset();
    bool stoppedAtLimit = false;
    while (!readError) {
        const long lineOffset = source.offset();
        if (lineOffset > lastOffset) bytesRead += lineOffset - lastOffset;
        lastOffset = lineOffset;
        if ((maxBytes > 0 && bytesRead >= maxBytes) || (stop && stop->load(std::memory_order_relaxed))) {
            stoppedAtLimit = true;
            break;
        }
        const int result = source.next(line, kLineBufferSize, &cut);
        if (result < 0) {
            LogStdout("Error reading %s, %s %d\n", path.c_str(), std::strerror(-result), -result);
            readError = true;
            break;
        }
        if (result == 0) break;  // end of the file
        if (line[0] == '\0') {
            // A stray NUL byte: nothing of the row can be read, but the rows after it can.
            SkipLog("aptdat NUL row", "row at offset %ld starting with a NUL byte skipped", lineOffset);
            continue;
        }
        if (cut)
            SkipLog("aptdat long line", "line at offset %ld longer than %zu characters: the rest is dropped",
                    lineOffset, kLineBufferSize - 1);

        // A scenery pack's oversized taxi network costs the read its lines, not their rows.
        // The rows after it that the bounds leave out as well (a pack's network runs on for
        // hundreds of thousands of them) are passed over where they lie, without a copy.
        if (state == Search::Inside && aptdat::SkipRowPastNetworkBounds(st.taxi, line)) {
            source.skipLines(kLineBufferSize, [&st](const char* row, std::size_t length) {
                return aptdat::SkipRowPastNetworkBounds(st.taxi, row, length);
            });
            continue;
        }
        splitRow(line, row);
        if (row.tokens.empty()) {
            if (state == Search::Inside) dispatch(*this, st, row, magVar);
            continue;
        }

        const bool header = isHeaderCode(row.code) && row.size() >= 5;
        if (firstLine && !header)
            PrintInfoLoca2(aptdat::kTag,
                           ("no airport header at the given offset; searching '" + ident + "' in " + path).c_str());
        firstLine = false;

        if (header) {
            lastHeaderOffset = lineOffset;
            lastHeaderIdent.assign(row[4]);
            const bool viaAlias = rewindOffset >= 0 && lineOffset == rewindOffset;
            if (row[4] == ident || viaAlias) {
                LogStdout("%s found in %s\n", ident.c_str(), path.c_str());
                char text[kLogFormatBufferSize];
                if (viaAlias && row[4] != ident)
                    std::snprintf(text, sizeof text, "found '%s' via 1302 icao_code alias on header '%s'",
                                  ident.c_str(), lastHeaderIdent.c_str());
                else
                    std::snprintf(text, sizeof text, "found '%s'", ident.c_str());
                PrintInfoLoca2(aptdat::kTag, text);
                airportFound = 1;
                state = Search::Inside;
                dispatch(*this, st, row, magVar);
                continue;
            }
            if (state == Search::Inside) break;  // the next airport begins
            state = Search::Skipping;
            continue;
        }
        if (isHeaderCode(row.code)) printShortHeader(row, line);

        if (state == Search::Seeking) continue;
        if (state == Search::Skipping) {
            if (row.code == 1302 && row.size() >= 3 && row[1] == "icao_code" && row[2] == ident &&
                lastHeaderOffset >= 0) {
                char text[kLogFormatBufferSize];
                std::snprintf(text, sizeof text,
                              "found '%s' as 1302 icao_code alias for apt.dat header '%s'; rewinding to airport header",
                              ident.c_str(), lastHeaderIdent.c_str());
                PrintInfoLoca2(aptdat::kTag, text);
                rewindOffset = lastHeaderOffset;
                if (!source.seek(rewindOffset)) {
                    LogError(aptdat::kTag, "cannot move back to offset %ld in %s", rewindOffset, path.c_str());
                    break;
                }
                state = Search::Seeking;
            }
            continue;
        }
        dispatch(*this, st, row, magVar);
    }

    if (stoppedAtLimit) {
        std::fclose(file);
        DevLog("'%s': read stopped after %lld bytes (the caller's limit, or its stop)", ident.c_str(), bytesRead);
        return kAptDatReadStoppedAtLimit;
    }
    if (!airportFound && !readError)
        LogError(aptdat::kTag, "'%s' not found in %s from offset %ld", ident.c_str(), path.c_str(), offset);
    takeOwnDeliveryFrequency(*this);
    takeOwnTowerAndGroundFrequencies(*this);

    if (!readError) {
        if (static_cast<long long>(towerFrequency) == 0) {
            towerFrequency = kFakeTowerFrequency;
            DevLog("tower frequencies not found, setting a fake frequency to to 126.85!");
            towerFrequency *= 10.0;
            DevLog("towerFrequency extended for 8.33 support to: %f", towerFrequency);
        }
        DevLog("tower frequency on leaving: '%f'", towerFrequency);
    }
    std::fclose(file);
    aptdat::CommitFlow(*this, st.flow);
    // An airport written in the older layout alone (ramp starts, row 15, and no startup
    // locations, row 1300) names its stands as it likes ("Start Ramp 1", "A12",
    // "MainTrm_Stt"): every ramp start is one of its parkings.
    if (!st.legacyStarts.empty() &&
        std::none_of(parkings.begin(), parkings.end(), [](const parking& p) { return !p.legacy; })) {
        parkings = std::move(st.legacyStarts);
        for (std::size_t i = 0; i < parkings.size(); ++i) parkings[i].index = static_cast<int>(i);
        st.parkings = static_cast<int>(parkings.size());
    }
    if (Log_DeveloperMode()) {
        char text[64];
        std::snprintf(text, sizeof text, "total parkings found: %i", st.parkings);
        WriteLogLine(text);
    }
    aptdat::CommitPavementFeature(st.taxi);
    aptdat::ClosePavedArea(st.taxi);
    aptdat::BuildTaxiNetwork(*this, st.taxi);
    WriteLogLine("-------------------------- Parser ended!!! --------------------------");
    return airportFound;
}
