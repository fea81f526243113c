// The checks of a flight-plan filing on the form's fields, and the route clean-up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flightplan/FilingValidation.h"

namespace file_FilingValidationTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Builds the one form that the filing tests start from, and each test then changes its own copy.
// The values are deliberately untidy: lower case in the flight number, departure and route, a
// fraction in the flight level, procedure words around the route and a blank at its end. The tail
// number is not set here, and the case with neither flight number nor tail number relies on that.
// Changing a value here shifts the expected results below.
FilingFields goodForm() {
    FilingFields f;
    f.airline = "DLH";
    f.flightNumber = "4u12";
    f.departure = "ksea";
    f.arrival = "KPDX";
    f.transitionDepFt = "18000";
    f.transitionArrFt = "18000";
    f.flightLevel = "350.7";
    f.route = "SID summa J70 star ";
    return f;
}

TEST(FilingValidationTest, AGoodFormGivesItsValues) {
    FilingValues v;
    // An empty string means the form was accepted. ASSERT stops the test here on a warning, since
    // the values checked next would then mean nothing.
    ASSERT_EQ(Filing_Check(goodForm(), v), "");
    EXPECT_EQ(v.depICAO, "KSEA");
    EXPECT_EQ(v.arrICAO, "KPDX");
    EXPECT_EQ(v.flightNumber, "4U12");
    // Feet become a flight level by dividing by 100: 18000 ft gives 180.
    EXPECT_EQ(v.transLevelFLDep, 180);
    // The fraction is dropped, not rounded: "350.7" gives 350, where rounding would give 351.
    EXPECT_EQ(v.plannedFL, 350);
    EXPECT_EQ(v.route, "SUMMA J70") << "only the fixes between the procedure words";

    // A second form that must also pass, at the edges of the rules: an empty airline is accepted,
    // and 610 is the highest level allowed, as 611 is refused in the next test.
    FilingFields f = goodForm();
    f.route = "STARR SIDON KSEAX";  // words that only begin with a procedure word or an airport
    f.airline = "";
    f.flightLevel = "610";
    f.flightNumber = "";
    f.tailNumber = "N738VL";  // stands for the empty flight number
    ASSERT_EQ(Filing_Check(f, v), "");
    // Procedure words and airports are matched as whole words, so KSEAX survives although it
    // begins with the departure KSEA.
    EXPECT_EQ(v.route, "STARR SIDON KSEAX");
    EXPECT_EQ(v.plannedFL, 610);

    // The tail number set above is still in the form, so this also shows that a filled-in flight
    // number wins over it.
    f.flightNumber = "  d-ievx ";  // blanks around one word are no words of their own
    ASSERT_EQ(Filing_Check(f, v), "");
    EXPECT_EQ(v.flightNumber, "D-IEVX");
}

TEST(FilingValidationTest, EachBadFieldGetsItsWarning) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*change)(FilingFields&);
        const char* warning;
    };
    // Each entry spoils the good form in one respect and gives the full warning text, so rewording
    // a warning in the check means changing it here too.
    const Case cases[] = {
        {"departure transition 999 ft", [](FilingFields& f) { f.transitionDepFt = "999"; },
         "Transition altitudes must be 1000 ft or more (departure and arrival, e.g. 18000)"},
        {"arrival transition 900 ft", [](FilingFields& f) { f.transitionArrFt = "900"; },
         "Transition altitudes must be 1000 ft or more (departure and arrival, e.g. 18000)"},
        {"two-letter departure", [](FilingFields& f) { f.departure = "KS"; },
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"path-like departure", [](FilingFields& f) { f.departure = "../KSEA"; },
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"departure with a blank inside", [](FilingFields& f) { f.departure = "KS EA"; },
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"eight-character departure", [](FilingFields& f) { f.departure = "KSEAKSEA"; },
         "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)"},
        {"four-letter airline", [](FilingFields& f) { f.airline = "DLHX"; },
         "Invalid airline code 'DLHX'. ICAO codes are exactly 3 letters (e.g. DLH, RYR, VLG)"},
        {"airline with a digit", [](FilingFields& f) { f.airline = "D1H"; },
         "Invalid airline code 'D1H'. ICAO codes are exactly 3 letters (e.g. DLH, RYR, VLG)"},
        {"flight number with words after it", [](FilingFields& f) { f.flightNumber = "1234 say FL10"; },
         "Invalid flight number '1234 SAY FL10'. A flight number is one word of letters and digits (e.g. 67 / D-IEVX)"},
        {"no flight number and no tail number", [](FilingFields& f) { f.flightNumber = ""; },
         "Flight number missing: the aircraft has no tail number to use in its place"},
        {"a flight number of blanks and a tail of punctuation",
         [](FilingFields& f) {
             // Neither text is empty, yet neither holds a letter or digit, so both count as
             // missing and the warning is not the one for an invalid flight number.
             f.flightNumber = " - ";
             f.tailNumber = "..";
         },
         "Flight number missing: the aircraft has no tail number to use in its place"},
        {"path-like arrival", [](FilingFields& f) { f.arrival = "KPDX/.."; },
         "Invalid arrival airport: an ICAO code of 3 to 7 letters or digits (e.g. KPDX)"},
        {"empty arrival", [](FilingFields& f) { f.arrival = ""; },
         "Invalid arrival airport: an ICAO code of 3 to 7 letters or digits (e.g. KPDX)"},
        {"FL 0", [](FilingFields& f) { f.flightLevel = "0"; }, "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"FL -50", [](FilingFields& f) { f.flightLevel = "-50"; },
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"FL 611", [](FilingFields& f) { f.flightLevel = "611"; },
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"FL 700", [](FilingFields& f) { f.flightLevel = "700"; },
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"FL text", [](FilingFields& f) { f.flightLevel = "high"; },
         "Flight level must be 1 to 610 (e.g. 350 for FL350)"},
        {"route naming the arrival", [](FilingFields& f) { f.route = "SUMMA KPDX"; },
         "The route must not name the departure or arrival airport: only the fixes and airways between"},
        {"route naming the departure with an airway", [](FilingFields& f) { f.route = "ksea.J70 SUMMA"; },
         "The route must not name the departure or arrival airport: only the fixes and airways between"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case keeps one case's bad field from leaking into the next.
        FilingFields f = goodForm();
        c.change(f);
        FilingValues v;
        // EXPECT lets the remaining cases run after a mismatch, and the trace above names the case
        // that failed.
        EXPECT_EQ(Filing_Check(f, v), c.warning);
    }
}

TEST(FilingValidationTest, OnlyTrueRepeatsLeaveTheRoute) {
    std::vector<pilot::flightPlanLoc> plan;
    // Pairs of neighbours that look alike: SUMMA twice is a true repeat, ELMAA2 and ELMAA or LAC
    // and LACRE merely share a beginning, and LACRE.J5 is LACRE again with an airway attached.
    for (const char* name : {"SUMMA", "SUMMA", "ELMAA2", "ELMAA", "LAC", "LACRE", "LACRE.J5", "ZUVEN"}) {
        pilot::flightPlanLoc e;
        e.name = name;
        plan.push_back(e);
    }
    // The list is changed in place, so the names are read back from the same vector.
    Filing_DropRepeatedFixes(plan);
    std::vector<std::string> names;
    for (const pilot::flightPlanLoc& e : plan) names.push_back(e.name);
    // Eight entries become six: one SUMMA goes, and of LACRE and LACRE.J5 the one carrying the
    // airway stays. The order of the rest is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"SUMMA", "ELMAA2", "ELMAA", "LAC", "LACRE.J5", "ZUVEN"}));
}

}  // namespace

}  // namespace file_FilingValidationTest
