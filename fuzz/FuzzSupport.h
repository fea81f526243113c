// Shared by the fuzz targets: a scratch folder laid out like a simulator's root (the
// stand-in XPLMGetSystemPath returns it) and the file one input is written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The scratch root, ending with '/'; made on first use, one per process.
const std::string& SimRoot();

// Writes the input to SimRoot() + relativePath (folders made as needed) and returns the
// full path.
std::string WriteInput(const std::string& relativePath, const uint8_t* data, std::size_t size);

}  // namespace fuzz
