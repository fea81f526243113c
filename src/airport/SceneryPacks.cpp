#include "airport/SceneryPacks.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>

#include "base/FileUtils.h"
#include "base/Log.h"

namespace {

constexpr const char* kLogTag = "SceneryPacks";
constexpr const char* kEnabled = "SCENERY_PACK ";
constexpr const char* kDisabled = "SCENERY_PACK_DISABLED ";
constexpr const char* kCustomFolder = "Custom Scenery/";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// "Custom Scenery/<name>/" -> "<name>"; empty for a path anywhere else.
std::string PackFolder(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (!StartsWith(path, kCustomFolder)) return "";
    const std::string name = path.substr(std::char_traits<char>::length(kCustomFolder));
    return name.find('/') == std::string::npos ? name : "";
}

}  // namespace

std::vector<std::string> SceneryPacks_IndexOrder(const std::vector<std::string>& listed, const std::string& iniPath) {
    std::string iniText;
    const bool iniOpened = ReadRegularFile(iniPath, kTableFileMaxBytes, &iniText);  // a regular file only, capped
    std::istringstream ini(std::move(iniText));
    if (!iniOpened) {
        LogDebug(kLogTag, "no %s: the packs are indexed in listing order", iniPath.c_str());
        return listed;
    }
    const std::set<std::string> present(listed.begin(), listed.end());
    std::vector<std::string> ranked;  // enabled packs, highest priority first
    std::set<std::string> named;
    std::string line;
    while (std::getline(ini, line)) {
        line = Trimmed(line);
        const bool enabled = StartsWith(line, kEnabled);
        if (!enabled && !StartsWith(line, kDisabled)) continue;
        const std::string folder =
            PackFolder(Trimmed(line.substr(std::char_traits<char>::length(enabled ? kEnabled : kDisabled))));
        if (folder.empty() || !present.count(folder) || !named.insert(folder).second) continue;
        if (enabled)
            ranked.push_back(folder);
        else
            LogDebug(kLogTag, "%s is disabled in scenery_packs.ini; not indexed", folder.c_str());
    }

    // The lowest priority first; the packs the file does not name rank above every other.
    std::vector<std::string> order(ranked.rbegin(), ranked.rend());
    for (const std::string& name : listed)
        if (!named.count(name)) order.push_back(name);
    return order;
}
