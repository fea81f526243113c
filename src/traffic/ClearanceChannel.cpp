/*
 * Keeps one record of the last published clearance texts and a counter that moves with each
 * publish. While the record is disabled, publishing and shutdown return without changing it.
 * Heading and altitude publishes only move the counter; a discrete publish stores its three texts
 * first.
 */
#include "traffic/ClearanceChannel.h"

#include <climits>
#include <cstring>

#include "XPLMDataAccess.h"

namespace {

struct ClearanceBackChannel {
    bool enabled = false;  // nothing enables it: the clearances are published nowhere
    XPLMDataRef accessors[20] = {};
    int accessorCount = 0;
    char runway[8] = {};
    char route[16] = {};
    char fixName[16] = {};
    int sequence = 0;
};

ClearanceBackChannel channel;

// Wraps to 0 after INT_MAX, because overflowing a signed int is undefined.
void advance() { channel.sequence = channel.sequence == INT_MAX ? 0 : channel.sequence + 1; }

// A null source keeps the earlier text. max leaves out the terminator, so dst needs max + 1 bytes;
// longer text is cut, a runway to 7 characters.
void copyField(char* dst, const char* src, std::size_t max) {
    if (!src) return;
    std::size_t n = 0;
    while (n < max && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

void Clearance_Init() {}

void Clearance_Shutdown() {
    if (!channel.enabled) return;
    for (int i = 0; i < channel.accessorCount; ++i)
        if (channel.accessors[i]) XPLMUnregisterDataAccessor(channel.accessors[i]);
    // The fresh record is disabled, so a second shutdown returns at once.
    channel = ClearanceBackChannel{};
}

void Clearance_PublishHeading(int, float, int, int) {
    if (channel.enabled) advance();
}

void Clearance_PublishAltitude(int, float, float, int) {
    if (channel.enabled) advance();
}

void Clearance_PublishDiscrete(int, const char* runway, const char* route, int, int, int, int, const char* fixName,
                               float, float) {
    if (!channel.enabled) return;
    copyField(channel.runway, runway, sizeof channel.runway - 1);
    copyField(channel.route, route, sizeof channel.route - 1);
    copyField(channel.fixName, fixName, sizeof channel.fixName - 1);
    advance();
}

// The text pointers lead into the live record, so a later publish or shutdown changes what an
// earlier view shows.
ClearanceBackChannelView Clearance_View() {
    return {channel.enabled, channel.sequence, channel.runway, channel.route, channel.fixName};
}

void Clearance_SetForTest(bool enabled, int sequence) {
    channel.enabled = enabled;
    channel.sequence = sequence;
}
