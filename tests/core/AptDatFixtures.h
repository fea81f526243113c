// Helpers of the apt.dat reader tests: small apt.dat files written on the fly, the header
// offset of an airport (what the airport index would hand the reader) and a log window.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "base/AirportModel.h"
#include "base/DeveloperMode.h"

namespace aptfixture {

inline std::string samplePath() {
    return std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
}
inline std::string fixturePath(const std::string& name) {
    return std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/apt/" + name;
}

// Byte offset of the header row (1, 16 or 17) whose identifier is ident, -1 when none.
inline long headerOffset(const std::string& path, const std::string& ident) {
    const std::string data = testsupport::readFile(path);
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find_first_of("\r\n", at);
        if (end == std::string::npos) end = data.size();
        char code[8] = {}, id[64] = {};
        if (std::sscanf(data.substr(at, end - at).c_str(), "%7s %*s %*s %*s %63s", code, id) == 2 &&
            (std::string(code) == "1" || std::string(code) == "16" || std::string(code) == "17") && ident == id)
            return static_cast<long>(at);
        at = data.find_first_not_of("\r\n", end);
    }
    return -1;
}

// An apt.dat file of the given rows (one per '\n') with the usual file head and end
// marker, its lines ended by eol.
inline std::string writeApt(const std::string& dir, const std::string& rows, const std::string& eol = "\r\n",
                            const std::string& name = "apt.dat") {
    std::string text = "I" + eol + "1000 Version - test data" + eol + eol;
    std::size_t at = 0;
    while (at < rows.size()) {
        std::size_t end = rows.find('\n', at);
        if (end == std::string::npos) end = rows.size();
        text += rows.substr(at, end - at) + eol;
        at = end + 1;
    }
    text += "99" + eol;
    return testsupport::writeFile(dir, name, text);
}

}  // namespace aptfixture

// A host for the log, a fresh flight, developer mode restored after each test, and
// reading helpers.
class AptDatTestBase : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        dir_ = testsupport::makeTempDir("apt");
        savedDeveloper_ = developerDEBUG;
        developerDEBUG = false;
    }
    void TearDown() override {
        developerDEBUG = savedDeveloper_;
        FreshFlightTest::TearDown();
    }

    // Reads ident from the file, at its header offset.
    int read(Parser& model, const std::string& path, const std::string& ident) {
        mark();
        return model.readAptDat(ident, path, aptfixture::headerOffset(path, ident), 0.0f);
    }
    // Writes rows as an apt.dat and reads ident from it.
    Parser readRows(const std::string& rows, const std::string& ident = "TEST") {
        Parser model;
        read(model, aptfixture::writeApt(dir_, rows), ident);
        return model;
    }

    void mark() { mark_ = xpsim::logLines().size(); }
    // True when a log line written since mark() contains text.
    bool logged(const std::string& text) const {
        const auto& lines = xpsim::logLines();
        for (std::size_t i = mark_; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return true;
        return false;
    }

    std::string dir_;

private:
    std::size_t mark_ = 0;
    bool savedDeveloper_ = false;
};
