// The simulator's FMS as the tests compare it: each entry's ident, in order.
#pragma once

#include <string>
#include <vector>

#include "XPLMNavigation.h"

namespace testsupport {

inline std::vector<std::string> fmsIdents() {
    std::vector<std::string> out;
    for (int i = 0; i < XPLMCountFMSEntries(); ++i) {
        char id[256] = {};
        XPLMGetFMSEntryInfo(i, nullptr, id, nullptr, nullptr, nullptr, nullptr);
        out.push_back(id);
    }
    return out;
}

}  // namespace testsupport
