#include "snapshots/FlightStateFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/SettingsWriter.h"

namespace {

constexpr const char* kTag = "FlightState";
// A file larger than this is no snapshot file the plugin wrote (ten slots of a long flight
// take a few megabytes); it is left alone rather than read into memory.
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool keyFromText(const char* keyText, const char* counterText, FlightStateKey& out) {
    if (std::strlen(keyText) != 16 || std::strlen(counterText) != 8) return false;
    for (int i = 0; i < 16; ++i)
        if (keyText[i] < 0x20 || keyText[i] > 0x7E) return false;
    for (int i = 0; i < 8; ++i)
        if (!isHexDigit(counterText[i])) return false;
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word |= static_cast<uint32_t>(static_cast<unsigned char>(keyText[w * 4 + b])) << (8 * b);
        out.k[w] = word;
    }
    out.counter = static_cast<uint32_t>(std::strtoul(counterText, nullptr, 16));
    return true;
}

std::string errnoText(const char* step) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s: %s", step, std::strerror(errno));
    return buffer;
}

// The whole file, or the reason it cannot be had.
FlightStateFileState readFileBytes(const std::string& path, std::string& bytes, std::string& why) {
    bytes.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FlightStateFileState::Missing;
        why = errnoText("inspect");
        return FlightStateFileState::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return FlightStateFileState::Unreadable;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        why = "larger than 64 MB";
        return FlightStateFileState::Unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = errnoText("open");
        return FlightStateFileState::Unreadable;
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxFileBytes) {
            bytes.clear();
            why = "larger than 64 MB";
            return FlightStateFileState::Unreadable;
        }
    }
    if (in.bad()) {
        bytes.clear();
        why = "read failed";
        return FlightStateFileState::Unreadable;
    }
    return FlightStateFileState::Read;
}

// "===SLOT_<n>" at the start of the line, n a decimal number with an optional sign; what
// follows the number is not looked at. A number past the int range is no marker.
bool parseMarker(const std::string& line, int& slot) {
    static const char kMarker[] = "===SLOT_";
    constexpr std::size_t kLen = sizeof kMarker - 1;
    if (line.compare(0, kLen, kMarker) != 0) return false;
    std::size_t i = kLen;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > std::numeric_limits<int>::max()) return false;
    }
    slot = static_cast<int>(negative ? -value : value);
    return true;
}

FlightStateSlots splitSlots(const std::string& text) {
    FlightStateSlots slots;
    int current = -1;
    std::string acc;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        int slot = 0;
        if (parseMarker(line, slot)) {
            if (current >= 0) slots[current] = acc;
            current = slot;
            acc.clear();
        } else if (current >= 0) {
            acc += line;
            acc += '\n';
        }
    }
    if (current >= 0) slots[current] = acc;
    return slots;
}

const std::string* findValue(const FlightStateIni& ini, const char* section, const char* key) {
    const auto s = ini.find(section);
    if (s == ini.end()) return nullptr;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return nullptr;
    return &k->second;
}

void writeLine(std::ostream& out, const char* key, const char* value) { out << key << '=' << value << '\n'; }

}  // namespace

std::string FlightState_FilePath() { return PluginFolderFilePath(kFlightStateFileName); }

FlightStateKey FlightState_DefaultKey() {
    FlightStateKey key{};
    keyFromText(kFlightStateDefaultKey, kFlightStateDefaultCounter, key);
    return key;
}

FlightStateKey FlightState_ActiveKey() {
    // A value that does not fit is reported once while it stays, never with the key itself.
    static std::string reported;
    FlightStateKey key{};
    if (keyFromText(flightStateScrambleKey, flightStateScrambleCounter, key)) {
        reported.clear();
        return key;
    }
    const std::string now = std::string(flightStateScrambleKey) + '\n' + flightStateScrambleCounter;
    if (now != reported) {
        reported = now;
        PrintError(kTag,
                   "[Flight Snapshots] scrambleKey must be 16 printable characters and scrambleCounter 8 "
                   "hexadecimal digits; the built-in values are used");
    }
    return FlightState_DefaultKey();
}

void FlightState_XteaEncipher(uint32_t block[2], const uint32_t key[4]) {
    constexpr uint32_t kDelta = 0x9E3779B9u;
    uint32_t v0 = block[0], v1 = block[1], sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    block[0] = v0;
    block[1] = v1;
}

std::string FlightState_Scramble(const std::string& text) {
    return FlightState_Scramble(text, FlightState_ActiveKey());
}

std::string FlightState_Scramble(const std::string& text, const FlightStateKey& key) {
    // Eight counter blocks at a time: the lanes share the key schedule, so the compiler
    // runs them side by side.
    constexpr std::size_t kLanes = 8;
    constexpr uint32_t kDelta = 0x9E3779B9u;
    std::string out(text);
    for (std::size_t first = 0; first * 8 < out.size(); first += kLanes) {
        uint32_t v0[kLanes], v1[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) {
            v0[l] = static_cast<uint32_t>(first + l);
            v1[l] = key.counter;
        }
        uint32_t sum = 0;
        for (int cycle = 0; cycle < 32; ++cycle) {
            const uint32_t k0 = sum + key.k[sum & 3];
            for (std::size_t l = 0; l < kLanes; ++l) v0[l] += (((v1[l] << 4) ^ (v1[l] >> 5)) + v1[l]) ^ k0;
            sum += kDelta;
            const uint32_t k1 = sum + key.k[(sum >> 11) & 3];
            for (std::size_t l = 0; l < kLanes; ++l) v1[l] += (((v0[l] << 4) ^ (v0[l] >> 5)) + v0[l]) ^ k1;
        }
        for (std::size_t l = 0; l < kLanes; ++l) {
            const std::size_t at = (first + l) * 8;
            if (at >= out.size()) break;
            const std::size_t n = out.size() - at < 8 ? out.size() - at : 8;
            for (std::size_t j = 0; j < n; ++j) {
                const uint32_t word = j < 4 ? v0[l] : v1[l];
                const unsigned char stream = static_cast<unsigned char>(word >> (8 * (j % 4)));
                out[at + j] = static_cast<char>(static_cast<unsigned char>(out[at + j]) ^ stream);
            }
        }
    }
    return out;
}

FlightStateSlots FlightState_ReadSlotsChecked(FlightStateFileState& state) {
    const std::string path = FlightState_FilePath();
    std::string bytes, why;
    state = readFileBytes(path, bytes, why);
    if (state == FlightStateFileState::Unreadable) {
        LogError(kTag, "%s cannot be read (%s); it is left as it is", path.c_str(), why.c_str());
        return {};
    }
    if (bytes.size() >= kFlightStateHeaderSize && bytes.compare(0, kFlightStateHeaderSize, kFlightStateHeader) == 0)
        return splitSlots(FlightState_Scramble(bytes.substr(kFlightStateHeaderSize)));
    return splitSlots(bytes);
}

FlightStateSlots FlightState_ReadSlots() {
    FlightStateFileState state;
    return FlightState_ReadSlotsChecked(state);
}

std::string FlightState_FileText(const FlightStateSlots& slots, int64_t generatedAt) {
    std::string text = "; FlightState checkpoints \xE2\x80\x94 generated " + std::to_string(generatedAt) + "\n";
    for (const auto& slot : slots) {
        if (slot.second.empty()) continue;
        char marker[32];
        std::snprintf(marker, sizeof marker, "===SLOT_%d===\n", slot.first);
        text += marker;
        text += slot.second;
        if (text.back() != '\n') text += '\n';  // the next marker starts its own line
    }
    return text;
}

bool FlightState_WriteSlots(const FlightStateSlots& slots, std::string* errorOut) {
    const std::string text = FlightState_FileText(slots, static_cast<int64_t>(std::time(nullptr)));
    const std::string path = FlightState_FilePath();
    std::string error, folderError;
    if (!SettingsWriter_ReplaceFile(path, kFlightStateHeader + FlightState_Scramble(text), error, folderError)) {
        LogError(kTag, "%s not written (%s); the old file is kept", path.c_str(), error.c_str());
        if (errorOut) *errorOut = error;
        return false;
    }
    if (!folderError.empty())
        LogError(kTag, "%s written, but its folder was not flushed (%s)", path.c_str(), folderError.c_str());
    if (developerDEBUG) {
        const std::string plainPath = PluginFolderFilePath(kFlightStateDebugFileName);
        if (!SettingsWriter_ReplaceFile(plainPath, text, error, folderError))
            LogError(kTag, "%s not written (%s)", plainPath.c_str(), error.c_str());
    }
    return true;
}

std::string FlightState_Trim(const std::string& text) {
    static const char kBlanks[] = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

FlightStateIni FlightState_ParseIni(const std::string& text) {
    FlightStateIni ini;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = FlightState_Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos) section = line.substr(1, close - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = FlightState_Trim(line.substr(0, eq));
        if (key.empty()) continue;
        ini[section][key] = FlightState_Trim(line.substr(eq + 1));
    }
    return ini;
}

std::string FlightState_OneLine(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

void FlightState_WriteInt(std::ostream& out, const char* key, int value) {
    writeLine(out, key, std::to_string(value).c_str());
}

void FlightState_WriteBool(std::ostream& out, const char* key, bool value) {
    writeLine(out, key, value ? "true" : "false");
}

void FlightState_WriteFloat(std::ostream& out, const char* key, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    writeLine(out, key, buffer);
}

void FlightState_WriteDouble(std::ostream& out, const char* key, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10f", value);
    writeLine(out, key, buffer);
}

void FlightState_WriteText(std::ostream& out, const char* key, const std::string& value) {
    writeLine(out, key, FlightState_OneLine(value).c_str());
}

int FlightState_GetInt(const FlightStateIni& ini, const char* section, const char* key, int fallback) {
    const std::string* v = findValue(ini, section, key);
    if (!v) return fallback;
    const long long n = std::strtoll(v->c_str(), nullptr, 10);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

float FlightState_GetFloat(const FlightStateIni& ini, const char* section, const char* key, float fallback) {
    const std::string* v = findValue(ini, section, key);
    if (!v) return fallback;
    const double d = std::strtod(v->c_str(), nullptr);
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(d);
}

double FlightState_GetDouble(const FlightStateIni& ini, const char* section, const char* key) {
    const std::string* v = findValue(ini, section, key);
    if (!v) return 0.0;
    const double d = std::strtod(v->c_str(), nullptr);
    return std::isfinite(d) ? d : 0.0;
}

bool FlightState_GetBool(const FlightStateIni& ini, const char* section, const char* key, bool fallback) {
    const std::string* v = findValue(ini, section, key);
    if (!v) return fallback;
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    return fallback;
}

std::string FlightState_GetString(const FlightStateIni& ini, const char* section, const char* key) {
    const std::string* v = findValue(ini, section, key);
    return v ? *v : std::string();
}

bool FlightState_SlotExists(int slot) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return false;
    const FlightStateSlots slots = FlightState_ReadSlots();
    return slots.find(slot) != slots.end();
}

void FlightState_ClearSlot(int slot) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return;
    FlightStateFileState state;
    FlightStateSlots slots = FlightState_ReadSlotsChecked(state);
    if (slots.erase(slot) == 0) return;
    char message[256];
    std::string error;
    if (!FlightState_WriteSlots(slots, &error)) {
        std::snprintf(message, sizeof message, "Clear failed: %s", error.c_str());
        FlashOSD(message, 5.0f);
        return;
    }
    std::snprintf(message, sizeof message, "Slot %d cleared", slot);
    PrintDebug(kTag, message);
    FlashOSD(message, 3.0f);
}
