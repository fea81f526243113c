// The shared real navigation data (../shared/data/xplane-format beside the repository) in
// the layouts of the plugin's navdata folder, converted once per process by
// scripts/convert-navdata into a temporary folder, with the real airports' positions (the
// midpoint of each airport's first land runway in apt.dat), the real airway segments by
// ident and the coordinates the real airways give their points. Everything is empty when
// the shared data is missing.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

namespace realnav {

inline std::string sharedFolder(const std::string& sourceDir) { return sourceDir + "/../shared/data/xplane-format"; }

struct Airport {
    std::string ident;
    double lat = 0.0;
    double lon = 0.0;
};

struct Data {
    std::string navdata;  // the converted files' folder, with a trailing '/'; empty without the data
    std::vector<Airport> airports;
    std::set<std::pair<std::string, std::string>> segments;  // both orders of every real segment
    // Every point an airway of the real file names, by ident, at the airway's coordinates.
    std::map<std::string, std::vector<std::pair<double, double>>> airwayPoints;
};

inline const Data& data(const std::string& sourceDir) {
    static Data d;
    static bool done = false;
    if (done) return d;
    done = true;
    const std::string shared = sharedFolder(sourceDir);
    if (!std::filesystem::exists(shared + "/awy.dat.gz")) return d;
    const std::string out =
        (std::filesystem::temp_directory_path() / ("vorlane-realnav-" + std::to_string(::getpid()))).string();
    static struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    } remove;
    remove.path = out;
    const std::string convert = "'" + sourceDir + "/scripts/convert-navdata' '" + shared + "' '" + out + "' >/dev/null";
    if (std::system(convert.c_str()) != 0) return d;
    // ident, then the midpoint of the first land runway of every airport with a 4-letter ident.
    const std::string airports = out + "/airports.txt";
    const std::string cut = "gzip -dc '" + shared +
                            "/apt.dat.gz' | LC_ALL=C awk '($1==\"1\"){id=$5; seen=0} "
                            "($1==\"100\" && !seen && id ~ /^[A-Z][A-Z][A-Z][A-Z]$/){seen=1; "
                            "print id, ($10+$19)/2, ($11+$20)/2}' > '" +
                            airports + "'";
    if (std::system(cut.c_str()) != 0) return d;
    std::ifstream in(airports);
    Airport a;
    while (in >> a.ident >> a.lat >> a.lon) d.airports.push_back(a);
    // The segments of the real file itself (older layout: ident lat lon ident lat lon ...;
    // the version line has words where the coordinates are).
    const std::string pairs = out + "/segments.txt";
    const std::string list =
        "gzip -dc '" + shared +
        "/awy.dat.gz' | LC_ALL=C awk 'NF>=10 && $2 ~ /^-?[0-9.]+$/ {print $1, $2, $3, $4, $5, $6}' > '" + pairs + "'";
    if (std::system(list.c_str()) != 0) return d;
    std::ifstream awy(pairs);
    std::string a1, b1;
    double latA, lonA, latB, lonB;
    while (awy >> a1 >> latA >> lonA >> b1 >> latB >> lonB) {
        d.segments.insert({a1, b1});
        d.segments.insert({b1, a1});
        for (const auto& [ident, lat, lon] : {std::tuple(a1, latA, lonA), std::tuple(b1, latB, lonB)}) {
            std::vector<std::pair<double, double>>& at = d.airwayPoints[ident];
            if (std::find(at.begin(), at.end(), std::pair(lat, lon)) == at.end()) at.emplace_back(lat, lon);
        }
    }
    d.navdata = out + "/";
    return d;
}

// What every airport of an apt.dat offers a landing aircraft, read by the tests themselves
// with awk: its header row code (1 land airport, 16 seaplane base, 17 heliport), whether it
// has a land runway that is not water, the length of its longest hard (asphalt, concrete,
// transparent) runway in metres and the midpoint of its first land runway (0, 0 without).
struct Landable {
    int kind = 0;
    int land = 0;
    double hardM = 0.0;
    double lat = 0.0, lon = 0.0;
};
inline std::map<std::string, Landable> landableAirports(const std::string& aptDat, const std::string& work) {
    std::map<std::string, Landable> out;
    const std::string summary = work + "/landable.txt";
    const std::string summarize =
        "LC_ALL=C awk 'function out(){ if (id != \"\") print id, kind, land, hard, lat, lon } "
        "($1==\"1\"||$1==\"16\"||$1==\"17\"){ out(); kind=$1; id=$5; land=0; hard=0; lat=0; lon=0 } "
        "($1==\"100\"){ if ($3 != 13) land=1; if (lat==0 && lon==0) { lat=($10+$19)/2; lon=($11+$20)/2 } "
        "if ($3==1||$3==2||$3==15||($3>=20&&$3<=38)||($3>=50&&$3<=57)) { r=3.141592653589793/180; "
        "a=sin(($19-$10)*r/2)^2+cos($10*r)*cos($19*r)*sin(($20-$11)*r/2)^2; "
        "m=2*atan2(sqrt(a),sqrt(1-a))*6371000; if (m>hard) hard=m } } END{ out() }' '" +
        aptDat + "' > '" + summary + "'";
    if (std::system(summarize.c_str()) != 0) return out;
    std::ifstream in(summary);
    std::string ident;
    Landable l;
    while (in >> ident >> l.kind >> l.land >> l.hardM >> l.lat >> l.lon) out[ident] = l;
    return out;
}

}  // namespace realnav
