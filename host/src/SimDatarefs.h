// The simulator's own datarefs that the host publishes.
#pragma once

#include <vector>

namespace xpsim {

struct SimDatarefSpec {
    const char* name;
    int types;  // XPLMDataTypeID bits
    bool writable;
    int count;  // array length or byte count; 1 for scalars
    double initial;
    bool inXp11;
    bool inXp12;
};

const std::vector<SimDatarefSpec>& simDatarefCatalog();

}  // namespace xpsim
