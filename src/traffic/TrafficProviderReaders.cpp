/*
 * Caches what an outside provider publishes in three groups of datarefs and answers queries from
 * those caches. A refresh looks up the group's handles if needed, checks the version where the
 * group has one, and compares the sequence number before it copies anything, so an unchanged
 * provider costs only a few integer reads. Intent and reservation queries refresh their own group
 * first and work without a tick, while the capability flags are refreshed by the tick alone.
 * Reservations arrive as one text, which a parser turns into fixed-size records.
 */
#include "traffic/TrafficProviderReaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XPLMDataAccess.h"
#include "base/Pilot.h"
#include "traffic/LiveTraffic.h"

namespace {

constexpr int kSpecVersion = 1;
// Slot s starts at byte 12 * s, so slot 2 starts at 24. A field may lack a terminating zero, which
// is why only 11 characters are copied out of it.
constexpr int kCallsignField = 12;  // bytes per slot in "traffic/intent/callsigns"
constexpr int kRunwayField = 8;     // bytes per slot in "traffic/intent/runways"

// Copies at most max characters of src (up to its first zero byte) and terminates.
void copyText(char* dst, const char* src, std::size_t max) {
    // dst must hold max + 1 bytes. src needs no zero byte if at least max bytes can be read from
    // it.
    std::size_t n = 0;
    while (n < max && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The values index both the handle array and the name table, so a new entry needs its name at the
// same position, and the count must stay last.
enum IntentRef {
    kIntentVersion,
    kIntentSeq,
    kIntentSignature,
    kIntentActive,
    kIntentCallsigns,
    kIntentPhase,
    kIntentTaxiState,
    kIntentRunwayRole,
    kIntentRunways,
    kIntentControllable,
    kIntentCapabilities,
    kIntentRefCount
};

const char* const kIntentNames[kIntentRefCount] = {
    "traffic/intent/spec_version", "traffic/intent/seq",         "traffic/intent/provider_signature",
    "traffic/intent/active",       "traffic/intent/callsigns",   "traffic/intent/phase",
    "traffic/intent/taxi_state",   "traffic/intent/runway_role", "traffic/intent/runways",
    "traffic/intent/controllable", "traffic/intent/capabilities"};

struct IntentCache {
    // While false, the next refresh copies the arrays whatever the sequence number says.
    bool valid = false;
    int lastSeq = -1;
    int active[kVFTMaxSlots] = {};
    int phase[kVFTMaxSlots] = {};
    int taxiState[kVFTMaxSlots] = {};
    int runwayRole[kVFTMaxSlots] = {};
    int controllable[kVFTMaxSlots] = {};
    int capabilities[kVFTMaxSlots] = {};
    char callsigns[kVFTMaxSlots * kCallsignField] = {};
    char runways[kVFTMaxSlots * kRunwayField] = {};
    char signature[64] = {};
    XPLMDataRef refs[kIntentRefCount] = {};
    bool lookedUp = false;

    // Assigning a fresh cache would wipe the handles as well, so they, the lookup flag and the
    // sequence number are set aside and put back. Without that, each refresh against a provider of
    // another version would search for all the names again.
    void empty() {
        const int seq = lastSeq;
        XPLMDataRef kept[kIntentRefCount];
        std::memcpy(kept, refs, sizeof refs);
        const bool wasLookedUp = lookedUp;
        *this = IntentCache{};
        lastSeq = seq;
        std::memcpy(refs, kept, sizeof refs);
        lookedUp = wasLookedUp;
    }
};

enum CapabilityRef { kCapVersion, kCapSeq, kCapFlags, kCapRefCount };
const char* const kCapabilityNames[kCapRefCount] = {"traffic/capability/spec_version", "traffic/capability/seq",
                                                    "traffic/capability/flags"};

struct CapabilityCache {
    int flags[kVFTMaxSlots] = {};
    // Starts at -1 so that a provider whose first sequence number is 0 is still read.
    int lastSeq = -1;
    XPLMDataRef refs[kCapRefCount] = {};
    bool lookedUp = false;
};

enum ReservationRef { kResSeq, kResState, kResRefCount };
const char* const kReservationNames[kResRefCount] = {"traffic/reservations/seq", "traffic/reservations/state"};

struct ReservationCache {
    bool valid = false;
    int lastSeq = -1;
    int count = 0;
    // Entries from count on hold default values, because empty() refills the array before each
    // parse.
    VFTReservation records[kVFTMaxReservations] = {};
    XPLMDataRef refs[kResRefCount] = {};
    bool lookedUp = false;

    // Leaves the sequence number, the handles and the lookup flag alone; VFT_Init resets those
    // itself.
    void empty() {
        valid = false;
        count = 0;
        std::fill(std::begin(records), std::end(records), VFTReservation{});
    }
};

IntentCache intents;
CapabilityCache capabilities;
ReservationCache reservations;
// Holds the text only during a refresh. The records copy their characters, so none of them points
// into this buffer.
char reservationsText[kVFTReservationsTextCap];

// Looks the group's handles up on the first refresh and again while a needed one
// (optional excluded) is missing. True when every needed handle is there.
bool lookUp(XPLMDataRef* refs, const char* const* names, int count, bool& lookedUp, int optional = -1) {
    bool missing = !lookedUp;
    // The default optional of -1 matches no index, so then every handle is needed. A missing
    // optional handle alone does not cause a new search.
    for (int i = 0; i < count && !missing; ++i)
        if (i != optional && refs[i] == nullptr) missing = true;
    if (!missing) return true;
    for (int i = 0; i < count; ++i) refs[i] = XPLMFindDataRef(names[i]);
    lookedUp = true;
    for (int i = 0; i < count; ++i)
        if (i != optional && refs[i] == nullptr) return false;
    return true;
}

void readInts(XPLMDataRef ref, int* out) {
    // The simulator fills only as many elements as the array has, so slots past the end of a
    // shorter one read 0 instead of keeping older values.
    std::fill(out, out + kVFTMaxSlots, 0);
    XPLMGetDatavi(ref, out, 0, kVFTMaxSlots);
}

void refreshIntents() {
    // The order of the conditions matters: the version handle is read only once lookUp has found
    // it not null.
    if (!gEnableTrafficProviderSupport ||
        !lookUp(intents.refs, kIntentNames, kIntentRefCount, intents.lookedUp, kIntentSignature) ||
        XPLMGetDatai(intents.refs[kIntentVersion]) != kSpecVersion) {
        intents.empty();
        return;
    }
    const int seq = XPLMGetDatai(intents.refs[kIntentSeq]);
    // An emptied cache keeps its old sequence number, so the number alone is not enough. If it was
    // emptied at 7 and the provider returns still at 7, valid is false and the arrays are read
    // again.
    if (intents.valid && seq == intents.lastSeq) return;
    readInts(intents.refs[kIntentActive], intents.active);
    readInts(intents.refs[kIntentPhase], intents.phase);
    readInts(intents.refs[kIntentTaxiState], intents.taxiState);
    readInts(intents.refs[kIntentRunwayRole], intents.runwayRole);
    readInts(intents.refs[kIntentControllable], intents.controllable);
    readInts(intents.refs[kIntentCapabilities], intents.capabilities);
    std::memset(intents.callsigns, 0, sizeof intents.callsigns);
    std::memset(intents.runways, 0, sizeof intents.runways);
    XPLMGetDatab(intents.refs[kIntentCallsigns], intents.callsigns, 0, static_cast<int>(sizeof intents.callsigns));
    XPLMGetDatab(intents.refs[kIntentRunways], intents.runways, 0, static_cast<int>(sizeof intents.runways));
    std::memset(intents.signature, 0, sizeof intents.signature);
    // The one handle that lookUp lets be null, so it is tested here; without it the signature
    // stays empty.
    if (intents.refs[kIntentSignature])
        XPLMGetDatab(intents.refs[kIntentSignature], intents.signature, 0,
                     static_cast<int>(sizeof intents.signature) - 1);
    intents.signature[sizeof intents.signature - 1] = '\0';
    intents.lastSeq = seq;
    intents.valid = true;
}

void refreshCapabilities() {
    if (!gEnableTrafficProviderSupport) return;
    if (!lookUp(capabilities.refs, kCapabilityNames, kCapRefCount, capabilities.lookedUp) ||
        XPLMGetDatai(capabilities.refs[kCapVersion]) != kSpecVersion) {
        std::fill(std::begin(capabilities.flags), std::end(capabilities.flags), 0);
        return;
    }
    const int seq = XPLMGetDatai(capabilities.refs[kCapSeq]);
    if (seq == capabilities.lastSeq) return;
    readInts(capabilities.refs[kCapFlags], capabilities.flags);
    capabilities.lastSeq = seq;
}

void refreshReservations() {
    if (!gEnableTrafficProviderSupport ||
        !lookUp(reservations.refs, kReservationNames, kResRefCount, reservations.lookedUp)) {
        reservations.empty();
        return;
    }
    const int seq = XPLMGetDatai(reservations.refs[kResSeq]);
    if (reservations.valid && seq == reservations.lastSeq) return;
    // Stored before the text is read, yet an empty or failed read leaves valid false, so the next
    // refresh tries again even with the same number.
    reservations.lastSeq = seq;
    // With a null buffer the call copies nothing and returns the size available.
    const int announced = XPLMGetDatab(reservations.refs[kResState], nullptr, 0, 0);
    int got = 0;
    if (announced > 0) {
        // Leaves one byte for the terminating zero: an announced 40000 bytes is cut to 32767.
        const int want = std::min(announced, kVFTReservationsTextCap - 1);
        got = XPLMGetDatab(reservations.refs[kResState], reservationsText, 0, want);
        // got becomes an index into the buffer below, so it is held within the size asked for.
        got = std::clamp(got, 0, want);
    }
    if (got <= 0) {
        reservations.empty();
        return;
    }
    reservationsText[got] = '\0';
    reservations.empty();
    reservations.count = VFT_ParseReservations(reservationsText, reservations.records, kVFTMaxReservations);
    // Valid even if no line could be parsed, so the same text is not parsed again until the
    // sequence number changes.
    reservations.valid = true;
}

// Field with a prefix and a number after it ("at=12.5"); 0 without the prefix.
float prefixedNumber(const char* field, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(field, prefix, n) != 0) return 0.0f;
    // strtof stops at the first character that cannot belong to the number and gives 0 if there is
    // none: "at=12.5" reads as 12.5, "at=" as 0.
    return std::strtof(field + n, nullptr);
}

// "eta=FROM..TO": each number read on its own side of the "..", so a whole number before
// the dots ("eta=3..7") is not taken for "3." with the dots left unmatched. A missing prefix
// or number reads as 0.
void parseEta(const char* field, float* from, float* to) {
    *from = *to = 0.0f;
    if (std::strncmp(field, "eta=", 4) != 0) return;
    const char* numbers = field + 4;
    // The first ".." is the divider; a single decimal point is not matched, so "eta=2.5..4" splits
    // into 2.5 and 4.
    const char* dots = std::strstr(numbers, "..");
    if (!dots) {
        *from = std::strtof(numbers, nullptr);
        // Without dots only the start is known: "eta=5" gives 5 and leaves the end at 0.
        return;
    }
    // Zero-filled and one byte longer than the longest copy, so the first number is terminated.
    char first[96] = {};
    std::memcpy(first, numbers, std::min(static_cast<std::size_t>(dots - numbers), sizeof first - 1));
    *from = std::strtof(first, nullptr);
    *to = std::strtof(dots + 2, nullptr);
}

bool isSeparator(char c) { return c == '|' || c == '\n'; }

}  // namespace

// Walks the text once and writes only to out. A line "AB1|N|T|eta=3..7|at=12.5|hdg=270|1|2" gives
// etaFrom 3, etaTo 7, at 12.5, hdg 270 and the values 1 and 2. Stops at the end of the text or
// when capacity records are filled.
int VFT_ParseReservations(const char* text, VFTReservation* out, int capacity) {
    if (!text || !out || capacity <= 0) return 0;
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < capacity) {
        // One line: fields up to the next line feed; runs of separators count as one, so a
        // run of line feeds is one line break and "||" loses the empty field between.
        while (isSeparator(*p)) ++p;
        if (*p == '\0') break;
        // Pointers into the text with their lengths, since the fields there end in a separator and
        // not in a zero.
        const char* fields[8] = {};
        std::size_t lengths[8] = {};
        int n = 0;
        while (*p != '\0' && *p != '\n') {
            while (*p == '|') ++p;
            if (*p == '\0' || *p == '\n') break;
            const char* start = p;
            while (*p != '\0' && !isSeparator(*p)) ++p;
            // Fields past the eighth are counted but not stored, so a longer line is accepted on
            // its first eight.
            if (n < 8) {
                fields[n] = start;
                lengths[n] = static_cast<std::size_t>(p - start);
            }
            ++n;
        }
        // p already stands on the line feed or at the end, so skipping the line still moves the
        // outer loop on.
        if (n < 8) continue;
        char field[96];
        // Each call overwrites the same buffer, so a field must be used before the next one is
        // taken. max may be at most 95, which leaves room for the zero.
        auto take = [&](int i, std::size_t max) {
            const std::size_t len = std::min(lengths[i], max);
            std::memcpy(field, fields[i], len);
            field[len] = '\0';
            return field;
        };
        VFTReservation r;
        // A callsign longer than 11 characters is cut, not rejected.
        copyText(r.callsign, take(0, sizeof r.callsign - 1), sizeof r.callsign - 1);
        copyText(r.name, take(1, sizeof r.name - 1), sizeof r.name - 1);
        copyText(r.text, take(2, sizeof r.text - 1), sizeof r.text - 1);
        parseEta(take(3, sizeof field - 1), &r.etaFrom, &r.etaTo);
        r.at = prefixedNumber(take(4, sizeof field - 1), "at=");
        r.hdg = prefixedNumber(take(5, sizeof field - 1), "hdg=");
        r.value7 = std::strtod(take(6, sizeof field - 1), nullptr);
        r.value8 = std::strtod(take(7, sizeof field - 1), nullptr);
        out[count++] = r;
    }
    return count;
}

void VFT_Init() {
    intents = IntentCache{};
    capabilities = CapabilityCache{};
    reservations.empty();
    // empty() keeps the sequence number and the handles, so they are cleared separately; with
    // lookedUp false the next refresh searches for the names again.
    reservations.lastSeq = -1;
    std::fill(std::begin(reservations.refs), std::end(reservations.refs), nullptr);
    reservations.lookedUp = false;
}

void VFT_Shutdown() { intents = IntentCache{}; }

void TrafficProvider_Tick() {
    refreshCapabilities();
    refreshIntents();
}

int TrafficProvider_IntentSlots(VFTIntentSlot* slots, int capacity) {
    refreshIntents();
    int count = 0;
    // Slot 0 is passed over even if the provider marks it active.
    for (int s = 1; s < kVFTMaxSlots; ++s) {
        if (intents.active[s] == 0) continue;
        if (slots && count < capacity) {
            VFTIntentSlot& out = slots[count];
            // Clears whatever the caller's record held before it is filled.
            out = VFTIntentSlot{};
            out.slot = s;
            copyText(out.callsign, intents.callsigns + s * kCallsignField, 11);
            out.phase = intents.phase[s];
            out.taxiState = intents.taxiState[s];
            out.runwayRole = intents.runwayRole[s];
            out.controllable = intents.controllable[s];
            out.capabilities = intents.capabilities[s];
            copyText(out.runway, intents.runways + s * kRunwayField, 7);
        }
        // Counted whether or not the slot was copied: with 5 active and a capacity of 3, three
        // records are written and 5 is returned.
        ++count;
    }
    return count;
}

int VFT_GetReservations(VFTReservation* out, int capacity) {
    refreshReservations();
    if (out && capacity > 0)
        std::copy(reservations.records, reservations.records + std::min(capacity, reservations.count), out);
    return reservations.count;
}

int VFT_LookupSlotByCallsign(const char* callsign) {
    if (!callsign || callsign[0] == '\0') return -1;
    // Tested before the TCAS slots, so the user's own callsign gives 0 even while the traffic
    // reader is unavailable.
    if (pilotObj.nomeVolo[0] != '\0' && std::strcmp(callsign, pilotObj.nomeVolo) == 0) return 0;
    return TrafficReader_LookupSlotByCallsign(callsign);
}

const char* VFT_TaxiStateName(int taxiState) {
    static const char* const names[] = {"none",    "parked",       "taxi-out", "hold-short",  "crossing",
                                        "line-up", "takeoff-roll", "taxi-in",  "landing-roll"};
    // 8 is the last index of the table, so the limit and the table must change together. 3 gives
    // "hold-short", 9 and -1 give "none".
    return taxiState >= 0 && taxiState <= 8 ? names[taxiState] : "none";
}

const char* VFT_RunwayRoleName(int runwayRole) {
    static const char* const names[] = {"none", "dep", "arr", "cross", "exit"};
    // The same rule with five names: 2 gives "arr", 5 gives "none".
    return runwayRole >= 0 && runwayRole <= 4 ? names[runwayRole] : "none";
}
