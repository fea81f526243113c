// The two line readers, T_fgetc and the apt.dat reader's block-buffered LineSource, read
// any file into a buffer of any size the same way, and LineSource's offsets are where
// each line starts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "airport/ParserLineReader.h"
#include "base/LineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t capacity = 1 + data[0] % 64;  // from one byte to a few lines
    const std::string path = fuzz::WriteInput("lines.txt", data + 1, size - 1);
    FILE* a = std::fopen(path.c_str(), "rb");
    FILE* b = std::fopen(path.c_str(), "rb");
    if (a == nullptr || b == nullptr) __builtin_trap();
    aptdat::LineSource source(b);
    std::vector<char> one(capacity + 1, 'x'), two(capacity + 1, 'y');
    for (;;) {
        const long offset = source.offset();
        if (offset != std::ftell(a)) __builtin_trap();
        const int r1 = T_fgetc(a, one.data(), capacity);
        bool cut = false;
        const int r2 = source.next(two.data(), capacity, &cut);
        if (r1 != r2) __builtin_trap();
        if (one[capacity] != 'x' || two[capacity] != 'y') __builtin_trap();  // nothing past the buffer
        if (std::strncmp(one.data(), two.data(), capacity) != 0) __builtin_trap();
        if (r1 <= 0) break;
    }
    std::fclose(a);
    std::fclose(b);
    return 0;
}
