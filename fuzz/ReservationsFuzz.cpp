// The traffic provider's reservations text as any bytes (NUL-terminated, as the reader
// makes it of the provider's buffer): at most capacity records, each text field
// NUL-terminated within its array.
#include <cstdint>
#include <cstring>
#include <string>

#include "traffic/TrafficProviderReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // c_str(): ends at the first NUL
    VFTReservation out[8];
    for (int capacity : {1, 8}) {
        const int n = VFT_ParseReservations(text.c_str(), out, capacity);
        if (n < 0 || n > capacity) __builtin_trap();
        for (int i = 0; i < n; ++i) {
            if (!std::memchr(out[i].callsign, '\0', sizeof out[i].callsign) ||
                !std::memchr(out[i].name, '\0', sizeof out[i].name) ||
                !std::memchr(out[i].text, '\0', sizeof out[i].text))
                __builtin_trap();
        }
    }
    return 0;
}
