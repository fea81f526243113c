#include "base/AircraftProfile.h"

#include <cctype>
#include <string>

namespace {

// One row per category, in the order LIGHT, MEDIUM, HEAVY, SUPER; never written.
constexpr AircraftCategoryProfile kProfiles[4] = {
    // LIGHT
    {800, 1500, 1500, 70,    110,  90,   70,    200, 1000, 1500, 3000, 0.8, 1500, 1.5, 4,  3,
     8,   20,   10,   20.0f, 6.0f, 1.5f, 25.0f, 2,   1000, 0,    0.2,  0.6, 0.75, 1.0, 500},
    // MEDIUM
    {1500, 2000, 2800, 95,    450,   180,  140,   250, 1500, 2500, 5000, 1.0, 2000, 0.3, 10, 8,
     12,   30,   17,   25.0f, 10.0f, 3.0f, 40.0f, 3,   1500, 0,    0.4,  1.5, 2.0,  2.5, 600},
    // HEAVY
    {1800, 2400, 3200, 140,   470,   190,  150,   250, 2000, 2500, 5000, 1.3, 2000, 0.2, 12, 10,
     14,   30,   19,   30.0f, 15.0f, 5.0f, 55.0f, 4,   1500, 0,    0.5,  1.8, 2.5,  3.0, 600},
    // SUPER
    {2000, 2000, 2500, 155,   490,   200,  160,   250, 2000, 3000, 5000, 1.5, 2500, 0.2, 14, 12,
     16,   30,   22,   30.0f, 18.0f, 6.0f, 60.0f, 4,   2000, 0,    0.5,  2.0, 3.0,  3.5, 600},
};

constexpr const char* kNames[4] = {"LIGHT", "MEDIUM", "HEAVY", "SUPER"};

}  // namespace

AircraftCategory DescentController_ClassifyAircraft(float massKg) {
    if (massKg < 5670.0f) return LIGHT;
    if (massKg < 25000.0f) return MEDIUM;
    if (massKg < 137000.0f) return HEAVY;
    return SUPER;  // also a mass that is not a number: every test above is false
}

const char* DescentController_CategoryName(int category) {
    if (static_cast<unsigned>(category) >= 4u) return "UNKNOWN";
    return kNames[category];
}

const AircraftCategoryProfile* DescentController_GetProfile(int category) {
    if (static_cast<unsigned>(category) >= 4u) return &kProfiles[MEDIUM];
    return &kProfiles[category];
}

float AircraftCategory_ConvergingFpm(int category) {
    switch (category) {
        case LIGHT:
            return 350.0f;
        case HEAVY:
        case SUPER:
            return 900.0f;
        default:
            return 700.0f;
    }
}

double AircraftCategory_MinimumRunwayMetres(int category) {
    switch (category) {
        case LIGHT:
            return 800.0;
        case HEAVY:
            return 1800.0;
        case SUPER:
            return 2500.0;
        default:
            return 1200.0;
    }
}

namespace {

// Whether a type list holds ALL or one of the words (null entries are none); an empty list
// holds every word.
bool ListHolds(const char* aircraftTypes, const char* const* words, int count) {
    bool anyWord = false;
    std::string word;
    for (const char* p = aircraftTypes;; ++p) {
        if (*p != '\0' && *p != '|' && !std::isspace(static_cast<unsigned char>(*p))) {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            continue;
        }
        if (!word.empty()) {
            anyWord = true;
            if (word == "ALL") return true;
            for (int i = 0; i < count; ++i)
                if (words[i] != nullptr && word == words[i]) return true;
            word.clear();
        }
        if (*p == '\0') break;
    }
    return !anyWord;
}

}  // namespace

bool AircraftCategory_AdmittedBy(int category, const char* aircraftTypes) {
    if (static_cast<unsigned>(category) >= 4u || aircraftTypes == nullptr) return true;
    // The words of each category, any one of which admits it.
    static const char* const kWords[4][2] = {
        {"PROPS", "TURBOPROPS"}, {"TURBOPROPS", "JETS"}, {"JETS", nullptr}, {"HEAVY", nullptr}};
    return ListHolds(aircraftTypes, kWords[category], 2);
}

bool AircraftCategory_FitsParking(int category, const char* aircraftTypes, char sizeClass) {
    if (static_cast<unsigned>(category) >= 4u) return true;
    // A stand for heavy jets takes a smaller jet as well; a runway-use rule for them does not
    // (AircraftCategory_AdmittedBy).
    static const char* const kWords[4][2] = {
        {"PROPS", "TURBOPROPS"}, {"TURBOPROPS", "JETS"}, {"JETS", "HEAVY"}, {"HEAVY", nullptr}};
    static const char kSmallest[4] = {'A', 'B', 'C', 'E'};
    if (aircraftTypes != nullptr && !ListHolds(aircraftTypes, kWords[category], 2)) return false;
    const char size = static_cast<char>(std::toupper(static_cast<unsigned char>(sizeClass)));
    return !(size >= 'A' && size <= 'F') || size >= kSmallest[category];
}
