// SHA-256 (FIPS 180-4), small and self-contained: the updater checks a downloaded plugin
// file against the digest its server publishes beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t length);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    std::string FinishHex();

private:
    void block(const unsigned char* p);

    std::uint32_t state_[8];
    unsigned char buffer_[64];
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest of a whole file in lower-case hex; "" when it cannot be read.
std::string Sha256_OfFile(const std::string& path);
