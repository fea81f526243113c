// The AutoFly log of a test, written into a file of the test's own: opened in a fixture's
// SetUp and closed in its TearDown, read whole or from a mark (a table's case starts a new
// stretch), with how often a part occurs in it.
#pragma once

#include <cstddef>
#include <string>

#include "TestSupport.h"
#include "base/AutoFlyLog.h"

namespace testsupport {

class AutoFlyLogFile {
public:
    void open(const std::string& tag) {
        const std::string dir = makeTempDir(tag);
        path_ = dir + "/af.log";
        mark_ = 0;
        AutoFly_SetLogEnabled(true);
        AutoFly_SetLogFile(dir.c_str(), "af.log");
    }
    void close() {
        AutoFly_SetLogEnabled(false);
        AutoFly_SetLogFile(nullptr, nullptr);
    }
    // What is read from now on starts at the log's present end.
    void mark() { mark_ = readFile(path_).size(); }
    // The log written since the mark (since the opening without one).
    std::string text() const {
        const std::string all = readFile(path_);
        return mark_ < all.size() ? all.substr(mark_) : std::string();
    }
    // How often part occurs in that text, overlapping occurrences included.
    int count(const std::string& part) const {
        const std::string all = text();
        int n = 0;
        for (std::size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
        return n;
    }

private:
    std::string path_;
    std::size_t mark_ = 0;
};

}  // namespace testsupport
