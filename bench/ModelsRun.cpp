#include "ModelsRun.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "AptModelDigest.h"
#include "airport/AptDatIndex.h"
#include "base/AirportModel.h"
#include "xpsim/Host.h"

namespace modelsrun {

bool RunIfAsked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--models") != 0) return false;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s --models APT_DAT OUT\n", argv[0]);
        std::exit(2);
    }
    const std::string path = argv[2];
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-models";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) {
        std::fprintf(stderr, "host: %s\n", error.c_str());
        std::exit(2);
    }
    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        std::perror(argv[3]);
        std::exit(2);
    }
    std::map<std::string, VK::AptDatIndex::Entry> index;
    VK::AptDatIndex::IndexSingle(path, index);
    aptdigest::Digest all;
    Parser model;
    for (const auto& [ident, entry] : index) {
        const int found = model.readAptDat(ident, path, entry.offset, 0.0f);
        const std::uint64_t digest = aptdigest::ModelDigest(model);
        std::fprintf(out, "%s %d %016" PRIx64 "\n", ident.c_str(), found, digest);
        all.text(ident);
        all.value(digest);
    }
    std::fclose(out);
    std::printf("\nmodels=%zu digest=%016" PRIx64 "\n", index.size(), all.result());
    xpsim::stop();
    std::exit(0);
}

}  // namespace modelsrun
