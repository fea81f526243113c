// Test plugin: an outside traffic provider. It publishes the "traffic/intent/",
// "traffic/capability/" and "traffic/reservations/" datarefs from a script file,
// "traffic-provider.txt" in the sim root, read again each frame when its text changed.
// One directive a line ('#' starts a comment):
//   intent-version N | intent-seq N | signature TEXT
//   slot SLOT ACTIVE CALLSIGN PHASE TAXI_STATE RUNWAY_ROLE RUNWAY CONTROLLABLE CAPABILITIES
//        (CALLSIGN and RUNWAY "-" for empty; their first 12 and 8 bytes are published)
//   capability-version N | capability-seq N | flag INDEX VALUE
//   reservations-seq N | reservation TEXT (the rest of the line and a line feed appended)
// A file missing at start publishes version 1, sequence 0 and nothing else.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

namespace {

struct Published {
    int intentVersion = 1, intentSeq = 0;
    std::string signature;
    int active[64] = {}, phase[64] = {}, taxi[64] = {}, role[64] = {}, controllable[64] = {}, caps[64] = {};
    char callsigns[768] = {};
    char runways[512] = {};
    int capVersion = 1, capSeq = 0;
    int flags[64] = {};
    int resSeq = 0;
    std::string reservations;
};

Published pub;
std::string lastText;
std::string scriptPath;
XPLMDataRef refs[16];
int refCount = 0;

std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void putText(char* field, std::size_t width, const std::string& word) {
    std::memset(field, 0, width);
    if (word != "-") std::memcpy(field, word.data(), std::min(width, word.size()));
}

void apply(const std::string& text) {
    pub = Published{};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        if (verb == "intent-version")
            in >> pub.intentVersion;
        else if (verb == "intent-seq")
            in >> pub.intentSeq;
        else if (verb == "signature")
            std::getline(in >> std::ws, pub.signature);
        else if (verb == "capability-version")
            in >> pub.capVersion;
        else if (verb == "capability-seq")
            in >> pub.capSeq;
        else if (verb == "reservations-seq")
            in >> pub.resSeq;
        else if (verb == "reservation") {
            std::string rest;
            std::getline(in >> std::ws, rest);
            pub.reservations += rest + "\n";
        } else if (verb == "flag") {
            int i = -1, v = 0;
            in >> i >> v;
            if (i >= 0 && i < 64) pub.flags[i] = v;
        } else if (verb == "slot") {
            int s = -1;
            std::string callsign, runway;
            in >> s;
            if (s < 0 || s >= 64) continue;
            in >> pub.active[s] >> callsign >> pub.phase[s] >> pub.taxi[s] >> pub.role[s] >> runway >>
                pub.controllable[s] >> pub.caps[s];
            putText(pub.callsigns + s * 12, 12, callsign);
            putText(pub.runways + s * 8, 8, runway);
        }
    }
}

float reread(float, float, int, void*) {
    std::string text = readFile(scriptPath);
    if (text != lastText) {
        lastText = text;
        apply(text);
    }
    return -1.0f;
}

int getInt(void* refcon) { return *static_cast<int*>(refcon); }

int getInts(void* refcon, int* out, int offset, int max) {
    const int* values = static_cast<int*>(refcon);
    if (!out) return 64;
    int n = 0;
    for (int i = offset; i < 64 && n < max; ++i) out[n++] = values[i];
    return n;
}

int copyBytes(const char* data, int size, void* out, int offset, int max) {
    if (!out) return size;
    if (offset < 0 || offset >= size || max <= 0) return 0;
    const int n = std::min(max, size - offset);
    std::memcpy(out, data + offset, static_cast<std::size_t>(n));
    return n;
}

int getCallsigns(void*, void* out, int offset, int max) { return copyBytes(pub.callsigns, 768, out, offset, max); }
int getRunways(void*, void* out, int offset, int max) { return copyBytes(pub.runways, 512, out, offset, max); }
int getSignature(void*, void* out, int offset, int max) {
    return copyBytes(pub.signature.c_str(), static_cast<int>(pub.signature.size()), out, offset, max);
}
int getReservations(void*, void* out, int offset, int max) {
    return copyBytes(pub.reservations.data(), static_cast<int>(pub.reservations.size()), out, offset, max);
}

// The accessor's callbacks in the SDK's order: int, float, double, int array, float array,
// data, each read then write.
void shareInt(const char* name, int* value) {
    refs[refCount++] =
        XPLMRegisterDataAccessor(name, xplmType_Int, 0, getInt, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, value, nullptr);
}

void shareInts(const char* name, int* values) {
    refs[refCount++] =
        XPLMRegisterDataAccessor(name, xplmType_IntArray, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 getInts, nullptr, nullptr, nullptr, nullptr, nullptr, values, nullptr);
}

void shareBytes(const char* name, XPLMGetDatab_f get) {
    refs[refCount++] =
        XPLMRegisterDataAccessor(name, xplmType_Data, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, get, nullptr, nullptr, nullptr);
}

}  // namespace

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "xpsim test traffic provider");
    std::strcpy(sig, "xpsim.test.traffic_provider");
    std::strcpy(desc, "Publishes traffic intents from traffic-provider.txt");
    char root[512] = {};
    XPLMGetSystemPath(root);
    scriptPath = std::string(root) + "traffic-provider.txt";
    lastText = readFile(scriptPath);
    apply(lastText);
    shareInt("traffic/intent/spec_version", &pub.intentVersion);
    shareInt("traffic/intent/seq", &pub.intentSeq);
    shareBytes("traffic/intent/provider_signature", getSignature);
    shareInts("traffic/intent/active", pub.active);
    shareBytes("traffic/intent/callsigns", getCallsigns);
    shareInts("traffic/intent/phase", pub.phase);
    shareInts("traffic/intent/taxi_state", pub.taxi);
    shareInts("traffic/intent/runway_role", pub.role);
    shareBytes("traffic/intent/runways", getRunways);
    shareInts("traffic/intent/controllable", pub.controllable);
    shareInts("traffic/intent/capabilities", pub.caps);
    shareInt("traffic/capability/spec_version", &pub.capVersion);
    shareInt("traffic/capability/seq", &pub.capSeq);
    shareInts("traffic/capability/flags", pub.flags);
    shareInt("traffic/reservations/seq", &pub.resSeq);
    shareBytes("traffic/reservations/state", getReservations);
    XPLMRegisterFlightLoopCallback(reread, -1.0f, nullptr);
    return 1;
}

PLUGIN_API void XPluginStop() {
    XPLMUnregisterFlightLoopCallback(reread, nullptr);
    for (int i = 0; i < refCount; ++i) XPLMUnregisterDataAccessor(refs[i]);
    refCount = 0;
}

PLUGIN_API int XPluginEnable() { return 1; }
PLUGIN_API void XPluginDisable() {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
