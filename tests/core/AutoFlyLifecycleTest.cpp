// The automated flight's lifecycle: the facts each phase implies and how given facts merge
// into them, the done flags, the spaced radio procedure (joining in the air, the take-off
// request that waits for the aircraft to stop, a runway crossing's three calls), the radio
// lines, the guidance facts and choice with and without overrides, the phase advance, the
// target built for each guidance mode, and a whole gate-to-gate timeline fed through them.
#include <gtest/gtest.h>

#include "FreshFlight.h"
#include "autofly/AutoFlyLifecycle.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "base/Pilot.h"
#include "base/AircraftProfile.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace file_AutoFlyLifecycleTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using P = AutoFlyOperationalPhase;
using A = AutoFlyOpsAction;
using M = AutoFlyLifecycleGuidanceMode;

// The true facts of a snapshot, by short name.
std::set<std::string> trueFacts(const AutoFlyOperationalSnapshot& s) {
    std::set<std::string> out;
    // Each short name stands for one boolean of the snapshot, and the expected strings in the
    // tests are written with these names. A boolean not listed here could be wrong without a test
    // noticing. The ground speed is no boolean, so tests compare it separately.
    const std::pair<const char*, bool> facts[] = {
        {"plan", s.flightPlan},
        {"dep", s.departureKnown},
        {"arr", s.arrivalKnown},
        {"gnd", s.onGround},
        {"air", s.airborne},
        {"holdPt", s.atHoldingPoint},
        {"apprPh", s.approachPhase},
        {"landPh", s.landingPhase},
        {"landed", s.landed},
        {"vacated", s.runwayVacated},
        {"short", s.holdingShortOfCrossing},
        {"xVacated", s.crossingVacated},
        {"parked", s.parked},
        {"ifrReq", s.ifrClearanceRequested},
        {"ifrRcv", s.ifrClearanceReceived},
        {"taxiReq", s.taxiRequested},
        {"taxiOk", s.taxiApproved},
        {"toReq", s.takeoffRequested},
        {"toClr", s.clearedForTakeoff},
        {"luaw", s.lineUpAndWait},
        {"apCall", s.approachCallMade},
        {"ctl", s.clearedToLand},
        {"vacRep", s.runwayVacatedReported},
        {"gndCall", s.groundInitialCallMade},
        {"parkOk", s.taxiToParkingApproved},
        {"xReq", s.crossingRequested},
        {"xClr", s.crossingCleared},
        {"xVacRep", s.crossingVacatedReported},
    };
    for (const auto& f : facts)
        if (f.second) out.insert(f.first);
    // A set is returned rather than a string so that an expected list may name its facts in any
    // order. Comparing whole sets also makes an unexpected extra fact fail, not just a missing
    // one.
    return out;
}

// Splits on whitespace of any length, so blanks at the ends or doubled between joined pieces do no
// harm. A repeated word collapses into one, and an empty string gives an empty set, which is how a
// row says that no fact is expected.
std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) out.insert(w);
    return out;
}

// The three word groups that many phase rows share. Each begins and ends with a blank so that an
// expression such as "gnd" + kD + kT never glues two words together; without the blanks the row
// would hold a word that names no fact.
const std::string kD = " plan dep ifrReq ifrRcv taxiReq taxiOk ";
const std::string kT = " toReq toClr ";
const std::string kA = " apCall ctl ";

// Joins the names of the set flags with single blanks, in the order of the table below. The result
// is compared as text, so unlike the fact sets an expected string has to keep this order: "taxiReq
// taxiRcv" matches, "taxiRcv taxiReq" does not. No flag set gives an empty string.
std::string flagsOf(const AutoFlyOperationalState& s) {
    std::string out;
    const std::pair<const char*, bool> flags[] = {
        {"clrReq", s.clearanceRequested},  {"clrRcv", s.clearanceReceived},
        {"taxiReq", s.taxiRequested},      {"taxiRcv", s.taxiReceived},
        {"toReq", s.takeoffRequested},     {"toClr", s.takeoffClearanceReceived},
        {"apCall", s.approachCallMade},    {"ctl", s.clearedToLandReceived},
        {"vacRep", s.vacatedReported},     {"gndCall", s.groundInitialCallMade},
        {"park", s.taxiToParkingReceived}, {"xReq", s.crossingRequested},
        {"xClr", s.crossingCleared},       {"xVacRep", s.crossingVacatedReported},
    };
    for (const auto& f : flags)
        if (f.second) out += std::string(out.empty() ? "" : " ") + f.first;
    return out;
}

}  // namespace

TEST(AutoFlyLifecycleSnapshot, EachPhaseImpliesTheFactsOfHavingReachedIt) {
    // The expected sets are cumulative but not uniform. LINEUP implies the takeoff request without
    // the clearance, which only TAKEOFF_ROLL adds, and DESCENT implies the approach phase without
    // the approach call, which comes with APPROACH. PREFLIGHT is the one ground phase before the
    // flight that counts as parked, and that fact disappears as soon as the clearance is there.
    const struct {
        P phase;
        // Held as a string because most rows are built by joining a literal with the shared word
        // groups.
        std::string facts;
    } rows[] = {
        {P::PREFLIGHT, "gnd parked"},
        {P::CLEARANCE_RECEIVED, "gnd plan ifrReq ifrRcv"},
        {P::TAXI_OUT, "gnd" + kD},
        {P::HOLDING_POINT, "gnd holdPt" + kD},
        {P::RUNWAY_CROSSING, "gnd short" + kD},
        {P::LINEUP, "gnd toReq" + kD},
        {P::TAKEOFF_ROLL, "gnd" + kD + kT},
        {P::CLIMB, "air" + kD + kT},
        {P::CRUISE, "air" + kD + kT},
        {P::DESCENT, "air apprPh" + kD + kT},
        {P::APPROACH, "air apprPh landPh apCall" + kD + kT},
        {P::LANDED, "gnd landed" + kD + kT + kA},
        {P::TAXI_IN, "gnd arr landed vacated vacRep gndCall" + kD + kT + kA},
        {P::PARKED, "gnd arr landed vacated vacRep gndCall parked parkOk" + kD + kT + kA},
    };
    for (const auto& row : rows) {
        // A fresh snapshot for each row, so every fact found afterwards was set by this phase
        // alone and nothing carries over from the row before.
        AutoFlyOperationalSnapshot s;
        AutoFlyOperationalSnapshot_MarkCompletedThroughPhase(&s, row.phase);
        EXPECT_EQ(trueFacts(s), words(row.facts)) << AutoFlyOperationalPhase_Name(row.phase);
        // Never clears: a fact set before stays.
        AutoFlyOperationalSnapshot given;
        // These two facts are implied by none of the phases in the table, so finding them still
        // set afterwards can only mean that the marking kept them.
        given.crossingVacatedReported = given.lineUpAndWait = true;
        AutoFlyOperationalSnapshot_MarkCompletedThroughPhase(&given, row.phase);
        EXPECT_TRUE(given.crossingVacatedReported && given.lineUpAndWait) << AutoFlyOperationalPhase_Name(row.phase);
    }
}

// Merging: the phase's facts ORed with the given ones, the given ground speed, and a
// line-up-and-wait that counts as a takeoff request and, without the clearance, withdraws
// the clearance even a takeoff-roll phase implies. The done flags follow, and only that
// withdrawal ever clears one.
TEST(AutoFlyLifecycleSnapshot, MergeAndSyncWithLineUpAndWait) {
    // The merged columns describe the snapshot after merging, the flag columns the done flags
    // after the sync. The second row is the telling one: TAKEOFF_ROLL alone would give request and
    // clearance, as the fourth row shows, but a given line-up-and-wait without a given clearance
    // leaves the request true and turns the clearance false.
    const struct {
        const char* what;
        P phase;
        bool luaw, cleared;
        bool mergedRequested, mergedCleared;
        bool flagRequested, flagCleared;
    } rows[] = {
        {"holding point, line up and wait", P::HOLDING_POINT, true, false, true, false, true, false},
        {"takeoff roll, line up and wait without clearance", P::TAKEOFF_ROLL, true, false, true, false, true, false},
        {"takeoff roll, line up and wait with clearance", P::TAKEOFF_ROLL, true, true, true, true, true, true},
        {"takeoff roll, nothing given", P::TAKEOFF_ROLL, false, false, true, true, true, true},
        {"taxi out, cleared given", P::TAXI_OUT, false, true, false, true, true, true},
        {"taxi out, nothing given", P::TAXI_OUT, false, false, false, false, false, false},
    };
    for (const auto& row : rows) {
        AutoFlyOperationalSnapshot given;
        given.lineUpAndWait = row.luaw;
        given.clearedForTakeoff = row.cleared;
        // 7.5 has an exact float representation, so the merged speed can be compared for equality.
        // It shows that the speed is taken from the given facts, as a phase implies none.
        given.groundSpeedKt = 7.5f;
        given.crossingVacatedReported = true;
        AutoFlyOperationalSnapshot merged;
        AutoFlyOperationalSnapshot_FromPhaseAndFacts(&merged, row.phase, given);
        EXPECT_EQ(merged.takeoffRequested, row.mergedRequested) << row.what;
        EXPECT_EQ(merged.clearedForTakeoff, row.mergedCleared) << row.what;
        EXPECT_EQ(merged.groundSpeedKt, 7.5f) << row.what;
        EXPECT_TRUE(merged.crossingVacatedReported) << row.what;
        // Holds for each row because the three phases used, HOLDING_POINT, TAKEOFF_ROLL and
        // TAXI_OUT, all imply being on the ground with the taxi approved, though the given facts
        // say neither.
        EXPECT_TRUE(merged.onGround && merged.taxiApproved) << row.what;

        AutoFlyOperationalState st;
        AutoFlyOperationalState_Init(st);
        // Both flags are set before the sync to see which of them survives it. The takeoff
        // clearance may be withdrawn by line-up-and-wait, while nothing in these rows may touch
        // the approach call.
        st.takeoffClearanceReceived = true;  // from an earlier frame
        st.approachCallMade = true;
        AutoFlyOperationalState_SyncFromSnapshot(&st, merged);
        EXPECT_EQ(st.takeoffRequested, row.flagRequested) << row.what;
        // The flag was already true, so the column alone does not decide the result. In the last
        // row the merged facts hold no clearance, yet the old flag stays true because no
        // line-up-and-wait withdraws it. In the first row line-up-and-wait comes without
        // clearance, so the expression is false and the flag must have been cleared.
        EXPECT_EQ(st.takeoffClearanceReceived, row.flagCleared || !(row.luaw && !row.cleared)) << row.what;
        EXPECT_TRUE(st.approachCallMade) << row.what << ": flags are only set";
        EXPECT_TRUE(st.crossingVacatedReported) << row.what;
    }
}

TEST(AutoFlyLifecycleSnapshot, SyncSetsEachFlagFromItsFacts) {
    // An answer implies its question: a received clearance also sets the requested flag, so a
    // procedure that joins late does not ask for something it already has. Line-up-and-wait counts
    // as a takeoff request but not as a clearance. The vacated report of a crossing sets only its
    // own flag and does not imply the crossing request.
    const struct {
        const char* facts;
        const char* flags;
    } rows[] = {
        {"ifrReq", "clrReq"},   {"ifrRcv", "clrReq clrRcv"},
        {"taxiReq", "taxiReq"}, {"taxiOk", "taxiReq taxiRcv"},
        {"toReq", "toReq"},     {"toClr", "toReq toClr"},
        {"luaw", "toReq"},      {"apCall ctl vacRep gndCall parkOk", "apCall ctl vacRep gndCall park"},
        {"xReq", "xReq"},       {"xClr", "xReq xClr"},
        {"xVacRep", "xVacRep"},
    };
    for (const auto& row : rows) {
        const std::set<std::string> f = words(row.facts);
        AutoFlyOperationalSnapshot s;
        // Counting a key in a set gives 0 or 1, which converts directly to the boolean. Only the
        // facts that feed a flag are filled here; position facts such as the holding point have no
        // part in this table.
        s.ifrClearanceRequested = f.count("ifrReq");
        s.ifrClearanceReceived = f.count("ifrRcv");
        s.taxiRequested = f.count("taxiReq");
        s.taxiApproved = f.count("taxiOk");
        s.takeoffRequested = f.count("toReq");
        s.clearedForTakeoff = f.count("toClr");
        s.lineUpAndWait = f.count("luaw");
        s.approachCallMade = f.count("apCall");
        s.clearedToLand = f.count("ctl");
        s.runwayVacatedReported = f.count("vacRep");
        s.groundInitialCallMade = f.count("gndCall");
        s.taxiToParkingApproved = f.count("parkOk");
        s.crossingRequested = f.count("xReq");
        s.crossingCleared = f.count("xClr");
        s.crossingVacatedReported = f.count("xVacRep");
        AutoFlyOperationalState st;
        // The state is freshly constructed and not passed through the init function, so the exact
        // comparison below also shows that a new state starts with no flag set.
        AutoFlyOperationalState_SyncFromSnapshot(&st, s);
        EXPECT_EQ(flagsOf(st), row.flags) << row.facts;
    }
}

// ---- the radio procedure ---------------------------------------------------------------------

// Two actions due at once come the spacing apart: the taxi request 0.8 s after the clearance
// request at the earliest (or the spacing given).
TEST(AutoFlyLifecycleProcedure, ActionsComeTheSpacingApart) {
    // Zero and a negative spacing both select the default of 0.8 s, while 2 s is taken as given.
    for (float spacing : {0.0f, -1.0f, 2.0f}) {
        const float expectedGap = spacing > 0.0f ? spacing : 0.8f;
        AutoFlyOperationalState st;
        AutoFlyOperationalInputs in;
        in.flightPlan = in.onGround = in.departureKnown = true;
        // Time moves in quarter seconds, so an action can only fall on that grid. With the 0.8 s
        // default the earliest step that satisfies the spacing is 1.0 s after the first action,
        // since 0.75 s is still too early. Quarter seconds are exact in binary, so the sums do not
        // drift.
        in.dt = 0.25f;
        in.spacing = spacing;
        std::vector<std::pair<float, A>> acted;
        // Twenty steps cover 5 s, enough for both actions even with the 2 s spacing, and long
        // enough afterwards to show that no third one follows while the aircraft is not at a
        // holding point.
        for (int i = 1; i <= 20; ++i) {
            const A a = AutoFly_OperationalStep(&st, in);
            // The state repeats the returned action on idle steps too, so the last action goes
            // back to NONE and does not remember the last real call.
            EXPECT_EQ(st.lastAction, a);
            if (a != A::NONE) acted.emplace_back(0.25f * static_cast<float>(i), a);
        }
        ASSERT_EQ(acted.size(), 2u) << spacing;
        EXPECT_EQ(acted[0].second, A::REQUEST_IFR_CLEARANCE);
        EXPECT_EQ(acted[1].second, A::REQUEST_TAXI);
        EXPECT_GE(acted[1].first - acted[0].first, expectedGap) << spacing;
        // The upper bound is one step more than the spacing. Together with the lower bound it
        // demands that the action comes on the first grid step allowed: at least 0.8 and below
        // 1.05 s for the default, at least 2.0 and below 2.25 s for the given one.
        EXPECT_LT(acted[1].first - acted[0].first, expectedGap + 0.25f) << spacing;
        // Two actions set four flags, because each request also records its answer as received.
        // This matches the radio lines for these actions, which contain the pilot's request and
        // the readback in one text.
        EXPECT_EQ(flagsOf(st), "clrReq clrRcv taxiReq taxiRcv");
    }
    // A parked flight does nothing, and a negative step does not wind time back.
    AutoFlyOperationalState st;
    AutoFlyOperationalInputs in;
    // The flight plan alone would make a clearance request due; the parked input suppresses it.
    in.flightPlan = in.parked = true;
    in.dt = 1.0f;
    EXPECT_EQ(AutoFly_OperationalStep(&st, in), A::NONE);
    in.dt = -5.0f;
    AutoFly_OperationalStep(&st, in);
    // The first step brought the clock to 1.0 and the step of -5 added nothing. A clock that ran
    // back would upset the spacing, which is measured against elapsed time.
    EXPECT_EQ(st.elapsedTime, 1.0f);
}

// Joining a flight in cruise: the first tick takes in the departure as done and acts on
// nothing; nothing follows until the approach phase, whose first call is the approach call.
TEST(AutoFlyLifecycleProcedure, JoiningInCruiseActsFirstOnTheApproachCall) {
    AutoFlyOperationalState st;
    // Checked through the exact flag list further down, where the crossing request must be
    // missing.
    st.crossingRequested = true;  // left over from another flight: the first tick clears it
    bool started = false;
    float last = 0.0f;
    AutoFlyOperationalSnapshot s;
    // The snapshot names no clearance, taxi or takeoff fact. The six departure flags expected
    // below therefore come from the cruise phase, which implies them all.
    s.flightPlan = s.departureKnown = s.airborne = true;
    AutoFlyOperationalProcedureResult res;
    // The first tick has no earlier time to measure from. It sets the started flag and stores the
    // given time, so the next tick at 101 s sees a step of one second and not one of 101.
    EXPECT_EQ(AutoFlyOperationalProcedure_Tick(&st, &started, &last, P::CRUISE, s, true, 100.0f, 0.8f, &res), A::NONE);
    EXPECT_TRUE(started);
    EXPECT_TRUE(res.started);
    EXPECT_EQ(last, 100.0f);
    EXPECT_EQ(flagsOf(st), "clrReq clrRcv taxiReq taxiRcv toReq toClr");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(AutoFlyOperationalProcedure_Tick(&st, &started, &last, P::CRUISE, s, true, 100.0f + i, 0.8f, &res),
                  A::NONE);
    // The result reports the start only on the tick that made it, while the caller's own started
    // flag stays true.
    EXPECT_FALSE(res.started);
    // The call becomes due with the approach phase, and ten idle seconds have passed, so the
    // spacing cannot delay it. It comes while the phase is still DESCENT, because APPROACH would
    // already imply that the call was made.
    s.approachPhase = true;
    EXPECT_EQ(AutoFlyOperationalProcedure_Tick(&st, &started, &last, P::DESCENT, s, true, 111.0f, 0.8f, &res),
              A::APPROACH_INITIAL_CALL);
    EXPECT_EQ(res.action, A::APPROACH_INITIAL_CALL);
    // The result carries the merged snapshot that the step worked with, so a caller can see which
    // facts led to the action.
    EXPECT_TRUE(res.snapshot.approachPhase);

    // Without the first tick's catch-up, an airborne step sets the six departure flags
    // itself, without an action.
    AutoFlyOperationalState fresh;
    AutoFlyOperationalInputs in;
    in.airborne = true;
    in.dt = 1.0f;
    EXPECT_EQ(AutoFly_OperationalStep(&fresh, in), A::NONE);
    EXPECT_EQ(flagsOf(fresh), "clrReq clrRcv taxiReq taxiRcv toReq toClr");
}

TEST(AutoFlyLifecycleProcedure, TheTakeoffRequestWaitsForTheAircraftToStop) {
    AutoFlyOperationalState st;
    // Left empty on purpose: the HOLDING_POINT phase supplies the holding point and the earlier
    // clearances through the merge. That is why no clearance or taxi request comes first, although
    // none was ever made in this state.
    AutoFlyOperationalSnapshot s;
    // All three speeds are too fast, with 1.6 kt just above the limit. Each step lasts 1 s, longer
    // than the 0.8 s spacing, so only the speed can be what holds the request back.
    for (float speed : {12.0f, 3.0f, 1.6f}) {
        s.groundSpeedKt = speed;
        EXPECT_EQ(AutoFlyOperationalProcedure_Step(&st, P::HOLDING_POINT, s, true, 1.0f, 0.8f, nullptr), A::NONE)
            << speed;
    }
    // The limit is inclusive: 1.5 kt already counts as stopped, so an aircraft that creeps
    // slightly is not kept waiting.
    s.groundSpeedKt = 1.5f;
    EXPECT_EQ(AutoFlyOperationalProcedure_Step(&st, P::HOLDING_POINT, s, true, 1.0f, 0.8f, nullptr),
              A::REQUEST_TAKEOFF);
    // One action covers both the request and the clearance, as with the clearance and taxi
    // requests, so the step after it has nothing left to ask for.
    EXPECT_TRUE(st.takeoffRequested && st.takeoffClearanceReceived);
    EXPECT_EQ(AutoFlyOperationalProcedure_Step(&st, P::HOLDING_POINT, s, true, 1.0f, 0.8f, nullptr), A::NONE);
}

// A runway crossing on the way out: request, clearance, vacate report, in that order, each
// once, however long each state lasts.
TEST(AutoFlyLifecycleProcedure, ARunwayCrossingGivesItsThreeCallsOnceEach) {
    AutoFlyOperationalState st;
    bool started = false;
    float last = 0.0f;
    AutoFlyOperationalSnapshot s;
    std::vector<A> acted;
    float now = 0.0f;
    // The captures are by reference, so the state, the last time and the clock run on from one
    // call to the next and the whole crossing is one continuous timeline. Ticks are 0.5 s apart,
    // so with the 0.8 s spacing two actions are at least two ticks, or 1.0 s, apart.
    auto run = [&](P phase, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            now += 0.5f;
            const A a = AutoFlyOperationalProcedure_Tick(&st, &started, &last, phase, s, true, now, 0.8f, nullptr);
            if (a != A::NONE) acted.push_back(a);
        }
    };
    // Ten ticks of plain taxiing give no call, since the phase implies that the clearance and the
    // taxi approval are already there.
    run(P::TAXI_OUT, 10);
    s.holdingShortOfCrossing = true;
    // Twenty ticks, or 10 s, is far more than the request and the clearance need. The surplus
    // shows that neither is repeated while the aircraft goes on waiting.
    run(P::RUNWAY_CROSSING, 20);
    s.holdingShortOfCrossing = false;
    s.crossingCleared = true;  // across: the crossing is left behind
    // Cleared but not yet clear of the runway: these ticks must stay silent, as the vacated report
    // depends on the fact set next and not on leaving the crossing phase.
    run(P::TAXI_OUT, 6);
    s.crossingVacated = true;
    run(P::TAXI_OUT, 20);
    const std::vector<A> expected{A::REQUEST_RUNWAY_CROSSING, A::CLEARED_RUNWAY_CROSSING,
                                  A::REPORT_RUNWAY_CROSSING_VACATED};
    // Comparing the whole list checks the order, the number of calls and the absence of any other
    // call at once.
    EXPECT_EQ(acted, expected);
}

// The step between ticks: a gap above 5 s or a clock going backwards counts 0.1 s.
TEST(AutoFlyLifecycleProcedure, TickStepsOverGapsAndBackwardClocksAsATenthOfASecond) {
    const struct {
        float from, to, dt;
    } rows[] = {{10.0f, 12.0f, 2.0f}, {10.0f, 15.0f, 5.0f}, {10.0f, 15.5f, 0.1f}, {10.0f, 4.0f, 0.1f}};
    // The four rows sit around the limits: a gap of exactly 5 s is still taken as it is, 5.5 s is
    // replaced by 0.1 s, and so is the step from 10 back to 4.
    for (const auto& row : rows) {
        AutoFlyOperationalState st;
        bool started = false;
        float last = 0.0f;
        AutoFlyOperationalSnapshot s;
        AutoFlyOperationalProcedureResult res;
        // The first tick only sets the reference time. The elapsed time checked below equals the
        // second step alone, so this one contributes nothing.
        AutoFlyOperationalProcedure_Tick(&st, &started, &last, P::CRUISE, s, false, row.from, 0.8f, &res);
        AutoFlyOperationalProcedure_Tick(&st, &started, &last, P::CRUISE, s, false, row.to, 0.8f, &res);
        EXPECT_FLOAT_EQ(res.dt, row.dt) << row.from << " -> " << row.to;
        EXPECT_FLOAT_EQ(st.elapsedTime, row.dt);
        // The reference time follows the given clock even when it jumps back. If it stayed at 10
        // after a reset to 4, each following tick would look like another backward step until the
        // clock had caught up.
        EXPECT_EQ(last, row.to);
    }
    // A negative step handed to the procedure step counts 0.
    AutoFlyOperationalState st;
    AutoFlyOperationalProcedureResult res;
    // The procedure step clamps a negative value to zero, unlike the tick, which turns a backward
    // clock into 0.1 s before it gets here.
    AutoFlyOperationalProcedure_Step(&st, P::CRUISE, AutoFlyOperationalSnapshot{}, false, -3.0f, 0.8f, &res);
    EXPECT_EQ(res.dt, 0.0f);
    EXPECT_EQ(st.elapsedTime, 0.0f);
}

// ---- radio lines -------------------------------------------------------------------------------

TEST(AutoFlyLifecycleRadio, LinesWithTheirDefaultsAndCut) {
    // The departure airport, the clearance limit and the crossing controller keep their defaults
    // here. The lines therefore show the fallbacks: the clearance names the arrival airport, and
    // crossing calls go to the departure ground controller.
    AutoFlyOperationalEventContext full;
    full.callsign = "DLH4AB";
    full.arrivalAirport = "LZIB";
    full.deliveryName = "Schwechat Delivery";
    full.groundName = "Schwechat Ground";
    full.towerName = "Schwechat Tower";
    full.arrivalGroundName = "Ivanka Ground";
    full.arrivalTowerName = "Ivanka Tower";
    full.approachName = "Bratislava Approach";
    full.departureRunway = "29";
    full.arrivalRunway = "31";
    full.crossingRunway = "16";
    full.departureTaxiRoute = "B E";
    full.arrivalTaxiRoute = "C";
    // An empty string has to behave like a missing one: the callsign becomes TRAFFIC, a controller
    // its generic name, a runway a dash and a taxi route "assigned taxi route". A null context
    // gives the same kind of defaults, as the third clearance row shows.
    AutoFlyOperationalEventContext empty;  // every string ""
    for (const char** f :
         {&empty.callsign, &empty.departureAirport, &empty.arrivalAirport, &empty.clearanceLimit, &empty.deliveryName,
          &empty.groundName, &empty.towerName, &empty.arrivalGroundName, &empty.arrivalTowerName, &empty.approachName,
          &empty.crossingControllerName, &empty.departureRunway, &empty.arrivalRunway, &empty.crossingRunway,
          &empty.departureTaxiRoute, &empty.arrivalTaxiRoute})
        *f = "";
    AutoFlyOperationalEventContext limit = full;
    // When a clearance limit is present it takes the place of the arrival airport in both halves
    // of the line, the request and the readback.
    limit.clearanceLimit = "NIPEL";

    const struct {
        A action;
        const AutoFlyOperationalEventContext* context;
        const char* line;
    } rows[] = {
        {A::NONE, nullptr, "NONE"},
        {A::REQUEST_IFR_CLEARANCE, &full,
         "PILOT DLH4AB: Schwechat Delivery, request IFR clearance to LZIB as filed; DLH4AB, cleared to LZIB as filed"},
        {A::REQUEST_IFR_CLEARANCE, &limit,
         "PILOT DLH4AB: Schwechat Delivery, request IFR clearance to NIPEL as filed; DLH4AB, cleared to NIPEL as "
         "filed"},
        {A::REQUEST_IFR_CLEARANCE, nullptr,
         "PILOT TRAFFIC: DELIVERY, request IFR clearance to - as filed; TRAFFIC, cleared to - as filed"},
        {A::REQUEST_TAXI, &empty,
         "PILOT TRAFFIC: GROUND, request taxi runway -; TRAFFIC, taxi runway - via assigned taxi route"},
        {A::REQUEST_TAXI, &full,
         "PILOT DLH4AB: Schwechat Ground, request taxi runway 29; DLH4AB, taxi runway 29 via B E"},
        {A::REQUEST_TAKEOFF, &full,
         "PILOT DLH4AB: Schwechat Tower, ready for departure runway 29; DLH4AB, cleared for takeoff runway 29"},
        {A::APPROACH_INITIAL_CALL, &empty,
         "PILOT TRAFFIC: APPROACH, inbound for runway -; TRAFFIC, continue approach runway -"},
        {A::CLEARED_TO_LAND, &full, "DLH4AB, cleared to land runway 31"},
        {A::REPORT_RUNWAY_VACATED, &full, "PILOT DLH4AB: Ivanka Tower, runway 31 vacated"},
        {A::GROUND_INITIAL_CALL, &empty, "PILOT TRAFFIC: GROUND, runway vacated, request parking"},
        {A::TAXI_TO_PARKING, &empty, "TRAFFIC, taxi to parking via assigned taxi route"},
        {A::TAXI_TO_PARKING, &full, "DLH4AB, taxi to parking via C"},
        {A::REQUEST_RUNWAY_CROSSING, &full, "PILOT DLH4AB: Schwechat Ground, request cross runway 16"},
        {A::CLEARED_RUNWAY_CROSSING, &empty,
         "TRAFFIC, cross runway -, report vacated; PILOT TRAFFIC: crossing runway -, will report vacated"},
        {A::REPORT_RUNWAY_CROSSING_VACATED, &empty, "PILOT TRAFFIC: GROUND, runway - vacated"},
        {static_cast<A>(12), &full, ""},
        {static_cast<A>(-1), &full, ""},
    };
    for (const auto& row : rows) {
        char buffer[512];
        // The buffer starts with text so that an empty expected line proves something: for a value
        // that is no action, 12 or -1, the function has to write an empty string and not leave the
        // old content standing.
        std::snprintf(buffer, sizeof buffer, "stale");
        AutoFlyOpsAction_FormatRadioLine(row.action, row.context, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, row.line) << static_cast<int>(row.action);
    }
    AutoFlyOperationalEventContext crossing = full;
    // A named crossing controller is preferred to the ground controller, which the table's
    // crossing request falls back to.
    crossing.crossingControllerName = "Schwechat Tower";
    char buffer[512];
    AutoFlyOpsAction_FormatRadioLine(A::REPORT_RUNWAY_CROSSING_VACATED, &crossing, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "PILOT DLH4AB: Schwechat Tower, runway 16 vacated");

    // Twelve bytes leave room for eleven characters and the terminator, so the line is cut after
    // "DLH4AB, cle" and still ends properly.
    char small[12] = "untouched";
    AutoFlyOpsAction_FormatRadioLine(A::CLEARED_TO_LAND, &full, small, sizeof small);
    EXPECT_STREQ(small, "DLH4AB, cle");
    // With a size of zero there is no room even for a terminator, so the buffer has to stay
    // exactly as the call before left it.
    AutoFlyOpsAction_FormatRadioLine(A::CLEARED_TO_LAND, &full, small, 0);
    EXPECT_STREQ(small, "DLH4AB, cle");
    AutoFlyOpsAction_FormatRadioLine(A::CLEARED_TO_LAND, &full, nullptr, 40);  // nothing, no crash

    EXPECT_STREQ(AutoFlyOpsAction_Name(A::REPORT_RUNWAY_CROSSING_VACATED), "REPORT_RUNWAY_CROSSING_VACATED");
    EXPECT_STREQ(AutoFlyOpsAction_Name(static_cast<A>(12)), "UNKNOWN");
    // The generic controller of an action is not always the default used in its radio line: the
    // clearance request belongs to GROUND here, while its line addresses DELIVERY when no name is
    // given. NONE and values outside the enumeration give ATC.
    const struct {
        A action;
        const char* controller;
    } controllers[] = {{A::NONE, "ATC"},
                       {A::REQUEST_IFR_CLEARANCE, "GROUND"},
                       {A::REQUEST_TAKEOFF, "TOWER"},
                       {A::APPROACH_INITIAL_CALL, "APPROACH"},
                       {A::CLEARED_TO_LAND, "TOWER"},
                       {A::REPORT_RUNWAY_VACATED, "TOWER"},
                       {A::GROUND_INITIAL_CALL, "GROUND"},
                       {A::REPORT_RUNWAY_CROSSING_VACATED, "GROUND"},
                       {static_cast<A>(40), "ATC"}};
    for (const auto& c : controllers)
        EXPECT_STREQ(AutoFlyOpsAction_ControllerName(c.action), c.controller) << static_cast<int>(c.action);
}

// ---- guidance facts and choice ----------------------------------------------------------------

namespace {

// One case of the guidance choice: the phase, facts and overrides going in, and the mode, the
// target phase number and the three booleans expected to come out.
struct ChoiceRow {
    const char* what;
    P phase;
    const char* facts;      // snapshot facts, short names as trueFacts gives them
    const char* overrides;  // "fact=0|1" words: forcedHold parked rollout vacate taxiIn taxiOut
                            // landedOnGround lineUp takeoffRoll stayOnGround approach airborne
    M mode;
    // The number handed on with the mode. In the table it follows from the mode: 0 for a hold,
    // then 1 to 7 for taxi out, line-up, takeoff roll, airborne, cruise, descent and approach, 8
    // for both landing modes and 9 for taxi in.
    int targetPhase;
    bool taxiIn, roll, hold;
};

// The reverse of trueFacts for the facts the guidance rows use. The request facts, the ground call
// and the crossing's request, clearance and report are not read here, so naming one of them in a
// row has no effect. A misspelt word is ignored in the same way.
AutoFlyOperationalSnapshot snapshotOf(const char* facts) {
    const std::set<std::string> f = words(facts);
    AutoFlyOperationalSnapshot s;
    s.flightPlan = f.count("plan");
    s.departureKnown = f.count("dep");
    s.arrivalKnown = f.count("arr");
    s.onGround = f.count("gnd");
    s.airborne = f.count("air");
    s.atHoldingPoint = f.count("holdPt");
    s.approachPhase = f.count("apprPh");
    s.landingPhase = f.count("landPh");
    s.landed = f.count("landed");
    s.runwayVacated = f.count("vacated");
    s.holdingShortOfCrossing = f.count("short");
    s.crossingVacated = f.count("xVacated");
    s.parked = f.count("parked");
    s.ifrClearanceReceived = f.count("ifrRcv");
    s.taxiApproved = f.count("taxiOk");
    s.clearedForTakeoff = f.count("toClr");
    s.lineUpAndWait = f.count("luaw");
    s.approachCallMade = f.count("apCall");
    s.clearedToLand = f.count("ctl");
    s.runwayVacatedReported = f.count("vacRep");
    s.taxiToParkingApproved = f.count("parkOk");
    return s;
}

AutoFlyLifecycleGuidanceOverrides overridesOf(const char* text) {
    AutoFlyLifecycleGuidanceOverrides o;
    // After the init no override is in force, so only the names found in the text change anything.
    // An override has three states, unset, forced true and forced false, and "approach=0" is
    // therefore different from leaving the approach out.
    AutoFlyLifecycleGuidanceOverrides_Init(&o);
    for (const std::string& w : words(text)) {
        // The name is what stands before the equals sign and the value is the last character:
        // "rollout=0" gives the name "rollout" and a forced false. Any last character other than 1
        // also counts as false.
        const std::string name = w.substr(0, w.find('='));
        const AutoFlyLifecycleOverride v = AutoFlyLifecycle_Override(w.back() == '1');
        AutoFlyLifecycleOverride* slot = name == "forcedHold"       ? &o.forcedHold
                                         : name == "parked"         ? &o.parked
                                         : name == "rollout"        ? &o.rollout
                                         : name == "vacate"         ? &o.vacate
                                         : name == "taxiIn"         ? &o.taxiIn
                                         : name == "taxiOut"        ? &o.taxiOut
                                         : name == "landedOnGround" ? &o.landedOnGround
                                         : name == "lineUp"         ? &o.lineUp
                                         : name == "takeoffRoll"    ? &o.takeoffRoll
                                         : name == "stayOnGround"   ? &o.stayOnGround
                                         : name == "approach"       ? &o.approach
                                         : name == "airborne"       ? &o.airborne
                                                                    : nullptr;
        // A name that matches none of the twelve leaves the pointer null and is skipped, so a
        // misspelt override shows up only through the mode the row then gets.
        if (slot) *slot = v;
    }
    return o;
}

}  // namespace

TEST(AutoFlyLifecycleGuidance, FactsAndChoiceWithAndWithoutOverrides) {
    // The rows also fix which condition wins. Parked and a forced hold beat everything they meet
    // here, even cruise. The takeoff roll beats line-up-and-wait. The LANDED phase keeps rolling
    // out even when the runway is vacated and the parking cleared. Without the ground fact an
    // aircraft counts as flying unless an override says otherwise, so an empty fact list in
    // TAXI_OUT gives AIRBORNE.
    const ChoiceRow rows[] = {
        {"at the gate", P::PREFLIGHT, "gnd", "", M::HOLD, 0, false, false, true},
        {"parked fact in cruise", P::CRUISE, "air parked", "", M::HOLD, 0, false, false, true},
        {"taxi-out phase alone never taxis", P::TAXI_OUT, "gnd plan dep ifrRcv taxiOk", "", M::HOLD, 0, false, false,
         true},
        {"taxi out by override", P::TAXI_OUT, "gnd plan dep ifrRcv taxiOk", "taxiOut=1", M::TAXI_OUT, 1, false, false,
         false},
        {"holding point stays", P::HOLDING_POINT, "gnd holdPt taxiOk", "", M::HOLD, 0, false, false, true},
        {"line up and wait at the holding point", P::HOLDING_POINT, "gnd holdPt taxiOk luaw", "", M::LINEUP, 2, false,
         false, false},
        {"line-up phase", P::LINEUP, "gnd toClr", "", M::LINEUP, 2, false, false, false},
        {"takeoff roll", P::TAKEOFF_ROLL, "gnd toClr", "", M::TAKEOFF_ROLL, 3, false, true, false},
        {"takeoff roll beats line up and wait", P::TAKEOFF_ROLL, "gnd toClr luaw", "", M::TAKEOFF_ROLL, 3, false, true,
         false},
        {"climb", P::CLIMB, "air", "", M::AIRBORNE, 4, false, false, false},
        {"in the air before the climb phase", P::TAXI_OUT, "", "", M::AIRBORNE, 4, false, false, false},
        {"cruise", P::CRUISE, "air", "", M::CRUISE, 5, false, false, false},
        {"descent", P::DESCENT, "air apprPh", "", M::CRUISE, 5, false, false, false},
        {"approach phase", P::APPROACH, "air apprPh landPh", "", M::APPROACH, 7, false, false, false},
        {"landing phase in the air, any phase", P::CRUISE, "landPh", "", M::APPROACH, 7, false, false, false},
        {"approach switched off: descent", P::APPROACH, "air apprPh landPh", "approach=0", M::DESCENT, 6, false, false,
         false},
        {"forced hold in cruise", P::CRUISE, "air", "forcedHold=1", M::HOLD, 0, false, false, true},
        {"not airborne by override in cruise", P::CRUISE, "", "airborne=0", M::HOLD, 0, false, false, true},
        {"on the ground in climb without clearances", P::CLIMB, "gnd", "", M::HOLD, 0, false, false, true},
        {"on the ground in climb, cleared for takeoff", P::CLIMB, "gnd toClr", "", M::AIRBORNE, 4, false, false, false},
        {"landed phase rolls out", P::LANDED, "gnd", "", M::LANDING_ROLLOUT, 8, false, false, false},
        {"landed, not vacated", P::APPROACH, "gnd landed ctl", "", M::LANDING_ROLLOUT, 8, false, false, false},
        {"landed, told to vacate", P::APPROACH, "gnd landed ctl vacRep", "", M::LANDING_VACATE, 8, false, false, false},
        {"landed, rollout off: hold", P::APPROACH, "gnd landed ctl", "rollout=0", M::HOLD, 0, false, false, true},
        {"taxi in phase", P::TAXI_IN, "gnd landed vacated vacRep", "", M::TAXI_IN, 9, true, false, false},
        {"cleared to the parking in another phase", P::LANDED, "gnd landed vacated vacRep parkOk", "",
         M::LANDING_ROLLOUT, 8, false, false, false},
        {"cleared to the parking, after landing", P::APPROACH, "gnd landed vacated vacRep parkOk", "", M::TAXI_IN, 9,
         true, false, false},
        {"parked beats taxi in", P::PARKED, "gnd landed vacated parkOk", "", M::HOLD, 0, false, false, true},
        {"taxi in, parked by override", P::TAXI_IN, "gnd", "parked=1", M::HOLD, 0, false, false, true},
    };
    for (const ChoiceRow& row : rows) {
        const AutoFlyLifecycleGuidanceOverrides o = overridesOf(row.overrides);
        // Rows with an empty override text pass a null pointer, so the builder is tested both
        // without an override record and with one.
        const AutoFlyLifecycleGuidanceFacts f =
            AutoFlyLifecycle_BuildGuidanceFacts(row.phase, snapshotOf(row.facts), *row.overrides ? &o : nullptr);
        EXPECT_EQ(f.phase, row.phase);
        const AutoFlyLifecycleGuidanceChoice c = AutoFlyLifecycle_ChooseGuidance(f);
        EXPECT_EQ(c.mode, row.mode) << row.what;
        EXPECT_EQ(c.targetPhase, row.targetPhase) << row.what;
        // The three booleans go with their modes: taxiIn with TAXI_IN, takeoffRoll with
        // TAKEOFF_ROLL and hold with HOLD. In the rows no other mode sets one of them.
        EXPECT_EQ(c.taxiIn, row.taxiIn) << row.what;
        EXPECT_EQ(c.takeoffRoll, row.roll) << row.what;
        EXPECT_EQ(c.hold, row.hold) << row.what;
    }
}

TEST(AutoFlyLifecycleGuidance, StayOnGroundInTheOtherPhases) {
    // Neighbouring rows mostly differ in one fact to show what tips the result. At the holding
    // point with the taxi approved the aircraft stays, and a parking clearance releases it, but
    // with the parked fact added it stays again. A parked aircraft is released by the taxi
    // approval, and a takeoff clearance or line-up-and-wait releases it too. RUNWAY_CROSSING holds
    // even without the ground fact.
    const struct {
        P phase;
        const char* facts;
        bool stay;
    } rows[] = {
        {P::TAXI_OUT, "", false},
        {P::TAXI_IN, "gnd", false},
        {P::RUNWAY_CROSSING, "", true},
        {P::LANDED, "gnd holdPt taxiOk", true},
        {P::LANDED, "gnd holdPt taxiOk parkOk", false},
        {P::LANDED, "gnd parked", true},
        {P::LANDED, "gnd parked taxiOk", false},
        {P::LANDED, "gnd", true},
        {P::LANDED, "gnd parkOk", false},
        {P::LANDED, "gnd holdPt parked taxiOk parkOk", true},
        {P::LANDED, "gnd toClr", false},
        {P::LANDED, "gnd luaw", false},
        {P::LANDED, "", false},
    };
    for (const auto& row : rows) {
        const AutoFlyLifecycleGuidanceFacts f =
            AutoFlyLifecycle_BuildGuidanceFacts(row.phase, snapshotOf(row.facts), nullptr);
        EXPECT_EQ(f.stayOnGround, row.stay) << AutoFlyOperationalPhase_Name(row.phase) << " " << row.facts;
    }
}

// ---- phase advance ---------------------------------------------------------------------------------

TEST(AutoFlyLifecycleAdvance, EveryRowOfTheAdvanceTable) {
    using F = AutoFlyLifecycleAdvanceFacts;
    // Each row tests a single call, which moves by one transition at most; a caller that wants to
    // follow several has to call again with the new phase. Some facts exist in two copies that are
    // not interchangeable: in TAXI_OUT either copy of the open crossing blocks the holding point,
    // while DESCENT looks at the second approach copy and is not moved by the first.
    const struct {
        const char* what;
        P from;
        // A lambda without captures converts to this plain function pointer. It sets only the
        // facts its row is about; everything else keeps the default of a new record.
        void (*set)(F&);
        P to;
        // The third output tells the caller that the crossing was cleared. It is separate from the
        // change of phase, and one row below has it without any change.
        bool changed, crossingCleared;
    } rows[] = {
        {"clearance received", P::PREFLIGHT, [](F& f) { f.departureKnown = f.ifrClearanceReceived = true; },
         P::CLEARANCE_RECEIVED, true, false},
        {"clearance without a departure", P::PREFLIGHT, [](F& f) { f.ifrClearanceReceived = true; }, P::PREFLIGHT,
         false, false},
        {"taxi approved", P::CLEARANCE_RECEIVED, [](F& f) { f.departureKnown = f.taxiApproved = true; }, P::TAXI_OUT,
         true, false},
        {"departure lost", P::CLEARANCE_RECEIVED, [](F& f) { f.taxiApproved = true; }, P::PREFLIGHT, true, false},
        {"waiting for taxi", P::CLEARANCE_RECEIVED, [](F& f) { f.departureKnown = true; }, P::CLEARANCE_RECEIVED, false,
         false},
        {"hold short of a crossing", P::TAXI_OUT, [](F& f) { f.atHoldingPoint = f.holdingShortOfCrossing = true; },
         P::RUNWAY_CROSSING, true, false},
        {"at the holding point", P::TAXI_OUT, [](F& f) { f.atHoldingPoint = true; }, P::HOLDING_POINT, true, false},
        {"crossing already cleared", P::TAXI_OUT,
         [](F& f) { f.atHoldingPoint = f.holdingShortOfCrossing = f.crossingClearedNotVacated = true; }, P::TAXI_OUT,
         false, false},
        {"crossing already cleared (second copy)", P::TAXI_OUT,
         [](F& f) { f.atHoldingPoint = f.crossingClearedNotVacated2 = true; }, P::TAXI_OUT, false, false},
        {"still taxiing", P::TAXI_OUT, [](F& f) { f.holdingShortOfCrossing = true; }, P::TAXI_OUT, false, false},
        {"cleared for takeoff", P::HOLDING_POINT, [](F& f) { f.clearedForTakeoff = true; }, P::LINEUP, true, false},
        {"holding", P::HOLDING_POINT, [](F& f) { f.takeoffRollReady = true; }, P::HOLDING_POINT, false, false},
        {"crossing cleared on the way in", P::RUNWAY_CROSSING,
         [](F& f) {
             f.crossingClearedWhileHoldingShort = true;
             // After the crossing the flight goes on in the phase the caller names, so the same
             // rule serves the way out and the way in. Here the crossing lies on the way in, so
             // TAXI_IN follows and not TAXI_OUT.
             f.resumePhase = P::TAXI_IN;
         },
         P::TAXI_IN, true, true},
        {"crossing gone", P::RUNWAY_CROSSING, [](F& f) { f.procedureEnabled = true; }, P::TAXI_OUT, true, false},
        {"crossing gone, procedure off", P::RUNWAY_CROSSING, [](F&) {}, P::RUNWAY_CROSSING, false, false},
        {"crossing still there", P::RUNWAY_CROSSING, [](F& f) { f.procedureEnabled = f.crossingPresent = true; },
         P::RUNWAY_CROSSING, false, false},
        {"resume to the crossing itself", P::RUNWAY_CROSSING,
         [](F& f) {
             f.crossingClearedWhileHoldingShort = true;
             // The resume phase equals the current one, so no change is reported, yet the crossing
             // still counts as cleared. A caller that looked at the crossing only after a change
             // would miss this.
             f.resumePhase = P::RUNWAY_CROSSING;
         },
         P::RUNWAY_CROSSING, false, true},
        {"roll", P::LINEUP, [](F& f) { f.clearedForTakeoff = f.takeoffRollReady = f.procedureEnabled = true; },
         P::TAKEOFF_ROLL, true, false},
        {"not ready to roll", P::LINEUP, [](F& f) { f.clearedForTakeoff = f.procedureEnabled = true; }, P::LINEUP,
         false, false},
        {"ready without clearance", P::LINEUP, [](F& f) { f.takeoffRollReady = f.procedureEnabled = true; }, P::LINEUP,
         false, false},
        {"airborne", P::TAKEOFF_ROLL, [](F& f) { f.airborne = true; }, P::CLIMB, true, false},
        {"past the climb", P::CLIMB, [](F& f) { f.pastClimb = true; }, P::CRUISE, true, false},
        {"approach phase", P::CRUISE, [](F& f) { f.approachFlightPhaseReached = true; }, P::DESCENT, true, false},
        {"approach call made", P::DESCENT, [](F& f) { f.approachFlightPhaseReached2 = f.approachCallMade = true; },
         P::APPROACH, true, false},
        {"approach call, first copy only", P::DESCENT,
         [](F& f) { f.approachFlightPhaseReached = f.approachCallMade = true; }, P::DESCENT, false, false},
        {"landed", P::APPROACH, [](F& f) { f.landedOnGround = f.clearedToLand = true; }, P::LANDED, true, false},
        {"on the ground without landing clearance", P::APPROACH, [](F& f) { f.landedOnGround = true; }, P::APPROACH,
         false, false},
        {"vacated", P::LANDED, [](F& f) { f.runwayVacated = true; }, P::TAXI_IN, true, false},
        {"cleared to the parking, holding short", P::TAXI_IN, [](F& f) { f.parked = f.holdingShortOfCrossing = true; },
         P::RUNWAY_CROSSING, true, false},
        {"cleared to the parking", P::TAXI_IN, [](F& f) { f.parked = true; }, P::PARKED, true, false},
        {"cleared to the parking, crossing open", P::TAXI_IN,
         [](F& f) { f.parked = f.crossingClearedNotVacated = true; }, P::TAXI_IN, false, false},
        {"no arrival known", P::TAXI_IN, [](F& f) { f.procedureEnabled = true; }, P::PARKED, true, false},
        {"arrival known, taxiing in", P::TAXI_IN, [](F& f) { f.procedureEnabled = f.arrivalKnown = true; }, P::TAXI_IN,
         false, false},
        {"parked stays", P::PARKED,
         [](F& f) {
             // Nearly every condition that moves some other phase is true at once, and PARKED
             // still does not move: it has no way out through these rules.
             f.departureKnown = f.ifrClearanceReceived = f.taxiApproved = f.clearedForTakeoff = f.airborne = true;
             f.runwayVacated = f.procedureEnabled = true;
         },
         P::PARKED, false, false},
    };
    for (const auto& row : rows) {
        F f;
        f.phase = row.from;
        row.set(f);
        const AutoFlyLifecycleAdvance a = AutoFlyLifecycle_AdvancePhase(f);
        EXPECT_EQ(a.phase, row.to) << row.what;
        EXPECT_EQ(a.changed, row.changed) << row.what;
        EXPECT_EQ(a.crossingCleared, row.crossingCleared) << row.what;
    }
}

// ---- target by guidance mode -------------------------------------------------------------------

namespace {

// LZIB 31 (tests/fixtures/apt/LZIB.dat): threshold and runway heading.
constexpr double kThrLat = 48.15727749, kThrLon = 17.23256243;
constexpr float kRwyHeading = 311.4f, kRwyElevation = 436.0f;

// Turns a position given in metres relative to the runway into latitude and longitude. The first
// distance runs along the landing direction from the threshold, negative before it, and the second
// is positive to the right. The flat approximation is good enough over the few kilometres used
// here.
void pointFrom(double alongM, double crossM, double* lat, double* lon) {
    // Heading is measured clockwise from north, so the cosine gives the northward part and the
    // sine the eastward part. A degree of latitude counts as 111120 m, and longitude is stretched
    // by the cosine of the latitude. For 800 m along 311.4 degrees this is about 529 m north and
    // 600 m west, or +0.0048 and -0.0081 degrees.
    const double h = kRwyHeading * 3.14159265358979323846 / 180.0;
    *lat = kThrLat + (std::cos(h) * alongM - std::sin(h) * crossM) / 111120.0;
    *lon = kThrLon + (std::sin(h) * alongM + std::cos(h) * crossM) / 111120.0 / std::cos(kThrLat * 0.0174532925);
}

// Owns the arrays and the node that the target inputs only point to. An instance has to outlive
// the inputs made from it, and also a target built from them, since a taxi target carries the
// pointer to the rail itself.
struct World {
    // Three points stored as latitude and longitude in turn, hence six doubles for a count of
    // three.
    double rail[6];
    // Lent to the inputs for the line-up target. It is not filled here, so nothing may be expected
    // of its content before a target has been built.
    double buffer[16];
    AutoFlyOperationalTaxiNode node;
    World() {
        // The rail approaches the runway from the right and ends 60 m before the threshold and 80
        // m to its side, so it never reaches the runway itself.
        pointFrom(-300.0, 200.0, &rail[0], &rail[1]);
        pointFrom(-200.0, 150.0, &rail[2], &rail[3]);
        pointFrom(-60.0, 80.0, &rail[4], &rail[5]);
        // The only landing node lies 1500 m down the runway and 160 m to the right, ahead of the
        // 800 m position from which the landing modes are tested.
        pointFrom(1500.0, 160.0, &node.lat, &node.lon);
        node.connected = true;
        node.name = "D";
    }
    // The inputs as the provider fills them for the choice.
    AutoFlyLifecycleTargetInputs inputsFor(const AutoFlyLifecycleGuidanceChoice& c,
                                           const AutoFlyOperationalAircraftPose& pose) {
        AutoFlyLifecycleTargetInputs in;
        // Comes first because it starts the record from the choice and the pose; the lines after
        // it add the surroundings. The category, the approach flag and the vacate flag are not set
        // in this function, and the mode test checks them on the finished inputs.
        AutoFlyLifecycleTargetInputs_Begin(&in, c, pose);
        in.hasTaxiRail = true;
        in.rail = AutoFlyTaxiRailInputs_MakeStandard(rail, 3, 0, pose.lat, pose.lon, pose.heading, pose.speedKt,
                                                     rail[4], rail[5], true);
        // One runway serves for both takeoff and landing, so each mode that needs a runway finds
        // one. Tests of a missing runway overwrite the landing runway afterwards.
        in.takeoffRunway = in.landingRunway =
            AutoFlyOperationalRunway_Make("31", kThrLat, kThrLon, kRwyHeading, kRwyElevation);
        in.lineupBuffer = buffer;
        in.landingNodes = &node;
        in.landingNodeCount = 1;
        // The point lies about a third of a degree north of the runway, so a target latitude of
        // 48.5 cannot be mistaken for the pose, the rail or the threshold. The flag saying that a
        // point exists is not set here; the taxi fallback needs it, while the flying modes use the
        // point without it.
        in.pointLat = 48.5;
        in.pointLon = 17.0;
        in.genericAltitudeFt = 9000.0f;
        in.approachAltitudeCapFt = 3000;
        return in;
    }
};

}  // namespace

TEST(AutoFlyLifecycleTarget, EachModeBuildsItsTarget) {
    World w;
    double lat, lon;
    // Halfway between the first two rail points, which lie at -300/200 and -200/150, so the
    // aircraft stands on the rail itself.
    pointFrom(-250.0, 175.0, &lat, &lon);
    const AutoFlyOperationalAircraftPose gate = AutoFlyOperationalPose_Make(lat, lon, 440.0f, 130.0f, 8.0f, true);
    // On the centreline 800 m past the threshold at 60 kt, a position that suits the line-up, the
    // takeoff roll and both landing modes.
    pointFrom(800.0, 0.0, &lat, &lon);
    const AutoFlyOperationalAircraftPose runway =
        AutoFlyOperationalPose_Make(lat, lon, 436.0f, kRwyHeading, 60.0f, true);
    // Five nautical miles before the threshold on the extended centreline, at 2100 ft and so 1664
    // ft above the runway elevation.
    pointFrom(-5.0 * 1852.0, 0.0, &lat, &lon);
    const AutoFlyOperationalAircraftPose final_ =
        AutoFlyOperationalPose_Make(lat, lon, 2100.0f, kRwyHeading, 140.0f, false);

    const struct {
        M mode;
        int targetPhase;
        const AutoFlyOperationalAircraftPose* pose;
    } rows[] = {
        {M::HOLD, 0, &gate},
        {M::TAXI_OUT, 1, &gate},
        {M::TAXI_IN, 9, &gate},
        {M::LINEUP, 2, &runway},
        {M::TAKEOFF_ROLL, 3, &runway},
        {M::APPROACH, 7, &final_},
        {M::LANDING_ROLLOUT, 8, &runway},
        {M::LANDING_VACATE, 8, &runway},
        {M::AIRBORNE, 4, &final_},
        {M::CRUISE, 5, &final_},
        {M::DESCENT, 6, &final_},
    };
    for (const auto& row : rows) {
        AutoFlyLifecycleGuidanceChoice c;
        c.mode = row.mode;
        c.targetPhase = row.targetPhase;
        // The choice is put together by hand and not by the chooser, so the roll flag has to be
        // set to agree with the mode. The line-up and takeoff cases below check that it decides
        // whether the target counts as cleared for takeoff.
        c.takeoffRoll = row.mode == M::TAKEOFF_ROLL;
        AutoFlyLifecycleTargetInputs in = w.inputsFor(c, *row.pose);
        EXPECT_EQ(in.category, 1);
        // Only the approach mode marks the approach as valid and only the vacate mode asks to
        // vacate. The two landing modes share target phase 8, so this flag is what tells them
        // apart later.
        EXPECT_EQ(in.approachValid, row.mode == M::APPROACH);
        EXPECT_EQ(in.vacate, row.mode == M::LANDING_VACATE);
        // The rail altitude of 445, the hold altitude of 441 and the pose's 440 all differ, so the
        // altitude of the target reveals which field it was taken from.
        in.railAndPointAltitudeFt = 445.0f;
        in.holdAltitudeFt = 441.0f;
        AutoFlyTarget t;
        AutoFlyOperationalTargetResult res;
        ASSERT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(in, &t, &res)) << static_cast<int>(row.mode);
        const int m = static_cast<int>(row.mode);
        switch (row.mode) {
            case M::HOLD:
                EXPECT_EQ(t.targetLat, gate.lat);
                EXPECT_EQ(t.targetAltFt, 441.0f);
                break;
            case M::TAXI_OUT:
            case M::TAXI_IN:
                // A comparison of addresses, not of coordinates: the target refers to the rail
                // owned by the world and does not copy it.
                EXPECT_EQ(t.railPoints, w.rail) << m;
                EXPECT_EQ(t.targetAltFt, 445.0f) << m;
                EXPECT_EQ(t.flightPhase, 0);
                break;
            case M::LINEUP:
                EXPECT_FALSE(t.takeoffCleared);
                break;
            case M::TAKEOFF_ROLL:
                EXPECT_TRUE(t.takeoffCleared);
                break;
            case M::APPROACH:
                EXPECT_TRUE(res.approachLateral.ok);
                break;
            case M::LANDING_ROLLOUT:
                // The landing result names its own mode, 1 for rolling out and 2 for vacating. The
                // guidance mode and the target phase use other numbers.
                EXPECT_EQ(res.landing.mode, 1);
                break;
            case M::LANDING_VACATE:
                EXPECT_EQ(res.landing.mode, 2);
                break;
            default:
                // AIRBORNE, CRUISE and DESCENT share one way of building: fly to the given point
                // at the generic altitude and keep the heading of the pose.
                EXPECT_EQ(t.targetLat, 48.5) << m;
                EXPECT_EQ(t.targetAltFt, 9000.0f) << m;
                EXPECT_EQ(t.targetHeading, kRwyHeading) << m;
                break;
        }
    }
}

// Taxi modes fall back from the rail to the point to a hold; the landing modes without a
// runway hold; the approach without a runway flies to the point.
TEST(AutoFlyLifecycleTarget, MissingInputsFallBack) {
    World w;
    const AutoFlyOperationalAircraftPose pose = AutoFlyOperationalPose_Make(48.16, 17.22, 440.0f, 0.0f, 5.0f, true);
    AutoFlyLifecycleGuidanceChoice taxi;
    taxi.mode = M::TAXI_OUT;
    taxi.targetPhase = 1;
    AutoFlyLifecycleTargetInputs in = w.inputsFor(taxi, pose);
    // The inputs still claim to have a rail, but it holds no points. An empty rail has to count as
    // no rail, or the taxi target would have nothing to follow.
    in.rail.count = 0;
    in.hasPoint = true;
    in.railAndPointAltitudeFt = 450.0f;
    AutoFlyTarget t;
    ASSERT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(in, &t, nullptr));
    EXPECT_EQ(t.targetLat, 48.5);
    // The point takes the altitude shared with the rail, not the generic 9000 ft that the flying
    // modes use, so an aircraft on the ground is not given a target high above it.
    EXPECT_EQ(t.targetAltFt, 450.0f);
    in.hasPoint = false;
    ASSERT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(in, &t, nullptr));
    EXPECT_EQ(t.targetLat, 48.16) << "hold";
    // Neither rail nor point is left, so the target is the aircraft's own position. The altitude
    // is the pose's 440 ft, as this test sets no hold altitude.
    EXPECT_EQ(t.targetAltFt, 440.0f);

    for (M mode : {M::LANDING_ROLLOUT, M::LANDING_VACATE}) {
        AutoFlyLifecycleGuidanceChoice c;
        c.mode = mode;
        c.targetPhase = 8;
        in = w.inputsFor(c, pose);
        // A runway with both coordinates zero counts as no runway, even though its name, heading
        // and elevation are filled.
        in.landingRunway = AutoFlyOperationalRunway_Make("31", 0.0, 0.0, kRwyHeading, kRwyElevation);
        ASSERT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(in, &t, nullptr));
        EXPECT_EQ(t.targetLat, 48.16);
        EXPECT_EQ(t.flightPhase, 0) << "a hold, not the landing builder's";
    }
    AutoFlyLifecycleGuidanceChoice appr;
    appr.mode = M::APPROACH;
    appr.targetPhase = 7;
    in = w.inputsFor(appr, pose);
    in.landingRunway = AutoFlyOperationalRunway_Make("31", 0.0, 0.0, kRwyHeading, kRwyElevation);
    ASSERT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(in, &t, nullptr));
    // In the air holding the position is no useful answer, so here the fallback is the point at
    // the generic altitude, the same target the cruise modes get.
    EXPECT_EQ(t.targetLat, 48.5);
    EXPECT_EQ(t.targetAltFt, 9000.0f);
    // Without a target to write to the build reports failure. The result record is optional: the
    // calls above pass null for it and succeed.
    EXPECT_FALSE(AutoFlyLifecycle_BuildGuidanceTarget(in, nullptr, nullptr));
}

// ---- a whole flight ----------------------------------------------------------------------------------

// A synthetic gate-to-gate flight: the world's facts change on a script and answer the
// automated pilot's calls as ATC would; each tick runs the facts, the choice, up to three
// advances, the procedure and the target build, as the provider and the robot user do.
TEST(AutoFlyLifecycleTimeline, GateToGateGivesThePhasesCallsAndATargetForEveryMode) {
    World w;
    AutoFlyOperationalSnapshot s;  // the world
    // The arrival has to be known from the start: with the procedure enabled and no arrival known,
    // the taxi-in phase would end in PARKED at once, before the ground and parking calls.
    s.flightPlan = s.departureKnown = s.arrivalKnown = s.onGround = true;
    // These four are inputs of the phase advance that have no field in the snapshot, so the script
    // keeps them beside it.
    bool crossingPresent = false, takeoffRollReady = false, pastClimb = false, approachReached = false;
    P phase = P::PREFLIGHT;
    AutoFlyOperationalState st;
    bool started = false;
    float last = 0.0f;
    std::vector<P> phases{phase};
    std::vector<A> calls;
    std::set<int> modes;
    float now = 0.0f;

    // All state is captured by reference, so the script below can change the world between calls
    // while clock, phase and procedure run on. A tick is 0.5 s long.
    auto tick = [&](int count) {
        for (int i = 0; i < count; ++i) {
            now += 0.5f;
            // One call gives at most one transition, so several are allowed in a tick and the loop
            // stops at the first that changes nothing. The limit of three keeps rules that could
            // chase each other from looping forever.
            for (int pass = 0; pass < 3; ++pass) {
                AutoFlyLifecycleAdvanceFacts f;
                f.phase = phase;
                // The rule for a cleared crossing needs to know where to go on. Having landed
                // tells the way in from the way out.
                f.resumePhase = s.landed ? P::TAXI_IN : P::TAXI_OUT;
                f.departureKnown = s.departureKnown;
                f.arrivalKnown = s.arrivalKnown;
                f.ifrClearanceReceived = s.ifrClearanceReceived;
                f.taxiApproved = s.taxiApproved;
                f.atHoldingPoint = s.atHoldingPoint;
                f.parked = s.parked;
                // Both copies of the open crossing get the same value. It is true from the
                // clearance until the runway is vacated and keeps the taxi phase from taking the
                // crossing for a holding point again.
                f.crossingClearedNotVacated = f.crossingClearedNotVacated2 = s.crossingCleared && !s.crossingVacated;
                f.holdingShortOfCrossing = s.holdingShortOfCrossing;
                f.crossingClearedWhileHoldingShort = s.holdingShortOfCrossing && s.crossingCleared;
                f.crossingPresent = crossingPresent;
                f.procedureEnabled = true;
                f.clearedForTakeoff = s.clearedForTakeoff;
                f.takeoffRollReady = takeoffRollReady;
                f.airborne = s.airborne;
                f.pastClimb = pastClimb;
                f.approachFlightPhaseReached = f.approachFlightPhaseReached2 = approachReached;
                f.approachCallMade = s.approachCallMade;
                f.landedOnGround = s.onGround && s.landed;
                f.clearedToLand = s.clearedToLand;
                f.runwayVacated = s.runwayVacated;
                const AutoFlyLifecycleAdvance a = AutoFlyLifecycle_AdvancePhase(f);
                if (!a.changed) break;
                phase = a.phase;
                phases.push_back(phase);
            }
            AutoFlyLifecycleGuidanceOverrides o;
            AutoFlyLifecycleGuidanceOverrides_Init(&o);
            // The taxi-out phase alone gives a hold, as the choice table shows, so without this
            // override TAXI_OUT would never turn up among the modes. It is set on every tick and
            // so forces a false in the other phases.
            o.taxiOut = AutoFlyLifecycle_Override(phase == P::TAXI_OUT && s.onGround);
            // The LANDED phase prefers the rollout even after the vacated report, so the rollout
            // has to be switched off for the choice to reach LANDING_VACATE.
            if (s.runwayVacatedReported) o.rollout = AutoFlyLifecycle_Override(false);  // told to vacate
            const AutoFlyLifecycleGuidanceChoice c =
                AutoFlyLifecycle_ChooseGuidance(AutoFlyLifecycle_BuildGuidanceFacts(phase, s, &o));
            const AutoFlyOperationalAircraftPose pose =
                AutoFlyOperationalPose_Make(48.16, 17.22, s.onGround ? 440.0f : 3000.0f, kRwyHeading, 0.0f, s.onGround);
            AutoFlyTarget t;
            // A target has to come out on every tick, including those where the phase has just
            // changed. The failure message names the phase because the ticks look alike otherwise.
            EXPECT_TRUE(AutoFlyLifecycle_BuildGuidanceTarget(w.inputsFor(c, pose), &t, nullptr))
                << AutoFlyOperationalPhase_Name(phase);
            modes.insert(static_cast<int>(c.mode));

            // Runs after the advance, so it sees the phase of this tick. The answers given below
            // reach the advance only on the next tick.
            const A a = AutoFlyOperationalProcedure_Tick(&st, &started, &last, phase, s, true, now, 0.8f, nullptr);
            if (a == A::NONE) continue;
            calls.push_back(a);
            // ATC answers.
            if (a == A::REQUEST_TAXI) s.taxiApproved = true;
            // The holding point goes together with the clearance, since the aircraft is about to
            // move off from the stop line.
            if (a == A::CLEARED_RUNWAY_CROSSING) s.crossingCleared = true, s.atHoldingPoint = false;
            if (a == A::REQUEST_TAKEOFF) s.clearedForTakeoff = true;
            if (a == A::APPROACH_INITIAL_CALL) s.approachCallMade = true;
            if (a == A::CLEARED_TO_LAND) s.clearedToLand = true;
            if (a == A::TAXI_TO_PARKING) s.taxiToParkingApproved = true;
        }
    };

    // Silent although a plan and a departure are known: the PREFLIGHT phase implies parked, and a
    // parked flight makes no calls.
    tick(4);                                                  // at the gate: silent
    // Because the world supplies the clearance, the procedure finds it already done and the
    // expected calls begin with the taxi request.
    s.ifrClearanceRequested = s.ifrClearanceReceived = true;  // the pilot's clearance, read back
    tick(6);
    // Holding point and hold-short are both needed, since hold-short alone leaves the phase at
    // TAXI_OUT. The six ticks cover the crossing request and the clearance, after which the phase
    // returns to TAXI_OUT.
    s.atHoldingPoint = s.holdingShortOfCrossing = crossingPresent = true;  // short of a crossing
    tick(6);
    s.holdingShortOfCrossing = s.atHoldingPoint = false;  // across
    // Makes the vacated report due. It also ends the open crossing, which until now kept the phase
    // from going on to a holding point.
    s.crossingVacated = true;
    tick(6);
    // All three are reset together. Clearing only the vacated fact would make the crossing look
    // open again and block the step to HOLDING_POINT that the next line prepares.
    crossingPresent = s.crossingVacated = s.crossingCleared = false;
    s.atHoldingPoint = true;  // the departure runway's holding point
    tick(6);
    // The clearance already brought the phase to LINEUP during the last ticks. The roll waits for
    // this fact as well, since clearance and readiness are both required.
    takeoffRollReady = true;  // lined up
    tick(2);
    s.onGround = s.atHoldingPoint = false;
    s.airborne = true;
    tick(2);
    pastClimb = true;
    tick(2);
    // The phase goes to DESCENT first; only the approach call, answered by the script, lets a
    // later tick move it on to APPROACH.
    approachReached = s.approachPhase = true;
    tick(4);
    // Lets the landing clearance come. It has to be there before touchdown, because being on the
    // ground without it leaves the phase at APPROACH.
    s.landingPhase = true;
    tick(4);
    s.onGround = s.landed = true;
    s.airborne = false;
    tick(4);
    // The runway itself does not count as vacated yet, so the phase stays LANDED for these two
    // ticks. They are where LANDING_VACATE enters the set of modes. As the world sets the report,
    // the procedure does not make that call itself.
    s.runwayVacatedReported = true;  // told to vacate
    tick(2);
    s.runwayVacated = true;
    tick(6);
    // The last transition: the parked fact moves TAXI_IN to PARKED, and the remaining ticks show
    // that nothing follows.
    s.parked = true;
    tick(4);

    // TAXI_OUT appears twice because the crossing interrupts it. Only changes are recorded, so the
    // length of a phase does not matter here.
    const std::vector<P> expectedPhases{P::PREFLIGHT, P::CLEARANCE_RECEIVED,
                                        P::TAXI_OUT,  P::RUNWAY_CROSSING,
                                        P::TAXI_OUT,  P::HOLDING_POINT,
                                        P::LINEUP,    P::TAKEOFF_ROLL,
                                        P::CLIMB,     P::CRUISE,
                                        P::DESCENT,   P::APPROACH,
                                        P::LANDED,    P::TAXI_IN,
                                        P::PARKED};
    std::string got;
    for (P p : phases) got += std::string(AutoFlyOperationalPhase_Name(p)) + " ";
    EXPECT_EQ(phases, expectedPhases) << got;
    std::string said;
    for (A a : calls) said += std::string(AutoFlyOpsAction_Name(a)) + " ";
    // Two calls are missing because the script supplies their facts itself: the clearance request
    // and the report that the landing runway is vacated.
    const std::vector<A> expectedCalls{
        A::REQUEST_TAXI,    A::REQUEST_RUNWAY_CROSSING, A::CLEARED_RUNWAY_CROSSING, A::REPORT_RUNWAY_CROSSING_VACATED,
        A::REQUEST_TAKEOFF, A::APPROACH_INITIAL_CALL,   A::CLEARED_TO_LAND,         A::GROUND_INITIAL_CALL,
        A::TAXI_TO_PARKING};
    EXPECT_EQ(calls, expectedCalls) << said;
    // DESCENT is the one guidance mode of the target test that is absent: the descent phase flies
    // in CRUISE mode, and DESCENT comes only when an override switches the approach off.
    const std::set<int> expectedModes{static_cast<int>(M::HOLD),
                                      static_cast<int>(M::TAXI_OUT),
                                      static_cast<int>(M::TAXI_IN),
                                      static_cast<int>(M::LINEUP),
                                      static_cast<int>(M::TAKEOFF_ROLL),
                                      static_cast<int>(M::APPROACH),
                                      static_cast<int>(M::LANDING_ROLLOUT),
                                      static_cast<int>(M::LANDING_VACATE),
                                      static_cast<int>(M::AIRBORNE),
                                      static_cast<int>(M::CRUISE)};
    EXPECT_EQ(modes, expectedModes);
}

// ---- read from the flight object --------------------------------------------------------------

namespace {

// Gives these tests a suite name of their own on top of the shared fixture. They work on the
// global flight object, so the order of reset and setup in each loop matters.
class AutoFlyLifecycleBridge : public FreshFlightTest {};

void departureRunway(pilot& p) {
    // The name is a fixed character array, so it is written with its size as the limit. The
    // coordinates are narrowed to float, which at this place costs less than half a metre and
    // stays small against the distances the line-up cases use.
    std::snprintf(p.RunwayDeparture.name, sizeof p.RunwayDeparture.name, "31");
    p.RunwayDeparture.lat = static_cast<float>(kThrLat);
    p.RunwayDeparture.lon = static_cast<float>(kThrLon);
    p.RunwayDeparture.heading = kRwyHeading;
}

}  // namespace

TEST_F(AutoFlyLifecycleBridge, TheSnapshotReadsTheFlightObject) {
    // A row lists only what it sets after a reset. Taxi approval by itself gives no fact and
    // counts only with the clearance. Once the flight phase is Airborne or later, the taxi and
    // takeoff facts follow from the phase, although none of the rows sets the fields behind them.
    const struct {
        const char* what;
        void (*set)(pilot&);
        const char* facts;
    } rows[] = {
        {"at the gate", [](pilot& p) { p.onGround = 1; }, "gnd"},
        {"a departure airport and runway",
         [](pilot& p) {
             p.onGround = 1;
             p.depICAO = "LZIB";
             departureRunway(p);
         },
         "gnd plan dep"},
        {"clearance asked", [](pilot& p) { p.isIFRRequested = 1; }, "ifrReq"},
        {"taxi approved before the clearance", [](pilot& p) { p.isTaxiingApproved = 1; }, ""},
        {"cleared and taxiing",
         [](pilot& p) {
             p.isIFRCleared = 1;
             p.isTaxiingApproved = 1;
         },
         "ifrReq ifrRcv taxiReq taxiOk"},
        {"holding point, line up and wait",
         [](pilot& p) {
             // Line-up-and-wait also yields the takeoff request, but no clearance.
             p.isOnHoldingPoint = 1;
             p.lineUpAndWaitActive = true;
         },
         "holdPt toReq luaw"},
        {"cleared for takeoff", [](pilot& p) { p.clearedToTakeOff = 1; }, "toReq toClr"},
        {"airborne",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Airborne;
             // In the Airborne phase the holding-point field still shows through as a fact; in the
             // landing row further down the same field is ignored.
             p.isOnHoldingPoint = 1;
         },
         "air holdPt taxiReq taxiOk toReq toClr"},
        {"en route, handed to the tower",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Enroute;
             // In the Enroute phase this handoff is what gives the approach call; the Approach row
             // below gets the same fact from its phase alone.
             p.HandoffTorreComunicato = true;
             p.clearedToLand = 1;
         },
         "air taxiReq taxiOk toReq toClr apCall ctl"},
        {"approach", [](pilot& p) { p.flightPhase = FlightPhase::Approach; },
         "air apprPh taxiReq taxiOk toReq toClr apCall"},
        {"landed, left the holding-point flag",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Landing;
             p.onGround = 1;
             p.landedNotified = true;
             p.clearedToLand = 1;
             // Still set from the departure. The expected facts leave the holding point out,
             // because after landing it would otherwise look as if the aircraft were waiting to
             // depart.
             p.isOnHoldingPoint = 1;
         },
         "gnd apprPh landPh landed taxiReq taxiOk toReq toClr apCall ctl"},
        {"arrival, cleared to the parking",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Arrival;
             p.onGround = 1;
             p.serviceTerminated = true;
             // A parking position with an id, together with the ended service, makes the flight
             // parked and cleared to its parking.
             p.RunwayParking.id = 1;
             p.RunwayParking.lat = 48.17f;
             p.RunwayParking.lon = 17.21f;
             p.targetRunwayVacated = 1;
             p.isTaxiingApproved = 1;
         },
         "gnd arr landed vacated parked taxiReq taxiOk toReq toClr apCall ctl vacRep gndCall parkOk"},
        {"arrival, parking not yet read back",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Arrival;
             p.onGround = 1;
             p.serviceTerminated = true;
             // The name alone is enough for the arrival to be known. Without a parking id the
             // flight is neither parked nor cleared to the parking, even though the service has
             // ended.
             p.finalParkingName = "A4";
         },
         "gnd arr landed taxiReq taxiOk toReq toClr apCall ctl"},
    };
    for (const auto& row : rows) {
        // The flight object is global, so each row starts from a reset and then takes back any
        // current crossing. Otherwise a field set by one row would show up in the facts of the
        // next.
        testsupport::resetFlight();
        pilotObj.currentCrossingIndex = -1;
        row.set(pilotObj);
        AutoFlyOperationalSnapshot s;
        // Both facts are set beforehand so that a fill that only added facts would fail in the
        // rows that do not expect them.
        s.parked = s.crossingCleared = true;  // stale: the fill starts from a clear record
        AutoFlyProvider_FillOperationalSnapshot(&s);
        EXPECT_EQ(trueFacts(s), words(row.facts)) << row.what;
    }
}

TEST_F(AutoFlyLifecycleBridge, CrossingFactsComeFromTheCurrentCrossingOnly) {
    // One record is used for all rows. Each row writes all five of its booleans, so nothing
    // remains from the row before.
    pilot::runwayCrossing c;
    c.name = "04";
    // A clearance counts as a request even when the dialog was not shown, as the second row has
    // it. Once vacated, the crossing no longer counts as holding short although that field is
    // still set. The last two rows set every field and expect nothing, because index 3 lies past
    // the single entry and -1 means no crossing.
    const struct {
        const char* what;
        int index;
        FlightPhase phase;
        bool holdShort, dialog, cleared, vacated, reported;
        const char* facts;
    } rows[] = {
        {"short, asked", 0, FlightPhase::Departure, true, true, false, false, false, "short xReq"},
        {"short, cleared", 0, FlightPhase::Departure, true, false, true, false, false, "short xReq xClr"},
        {"across and reported", 0, FlightPhase::Departure, true, false, true, true, true, "xVacated xReq xClr xVacRep"},
        {"short on the way in", 0, FlightPhase::Arrival, true, false, false, false, false, "arr landed"},
        {"index past the list", 3, FlightPhase::Departure, true, true, true, true, true, ""},
        {"no crossing", -1, FlightPhase::Departure, true, true, true, true, true, ""},
    };
    for (const auto& row : rows) {
        testsupport::resetFlight();
        pilotObj.flightPhase = row.phase;
        c.holdShortReached = row.holdShort;
        c.dialogShown = row.dialog;
        c.crossingCleared = row.cleared;
        c.runwayVacated = row.vacated;
        c.vacatedReported = row.reported;
        pilotObj.runwayCrossings = {c};
        pilotObj.currentCrossingIndex = row.index;
        pilotObj.finalParkingName = row.phase == FlightPhase::Arrival ? "A4" : "";
        AutoFlyOperationalSnapshot s;
        AutoFlyProvider_FillOperationalSnapshot(&s);
        std::set<std::string> got = trueFacts(s);
        // The departure, airborne and approach facts that follow from the flight phase are taken
        // out so that the rows list only what the crossing adds. The arrival row keeps "arr
        // landed", which are not in this list.
        for (const char* phaseFact : {"air", "taxiReq", "taxiOk", "toReq", "toClr", "apCall", "ctl"})
            got.erase(phaseFact);  // from the phase, not the crossing
        EXPECT_EQ(got, words(row.facts)) << row.what;
    }
    testsupport::resetFlight();
    pilotObj.speed = 10.0f;  // m/s
    AutoFlyOperationalSnapshot s;
    AutoFlyProvider_FillOperationalSnapshot(&s);
    // The flight object holds metres per second and the snapshot knots: 10 times 1.94384 is
    // 19.4384.
    EXPECT_NEAR(s.groundSpeedKt, 19.4384f, 1e-3f);
}

// The phase: seeded from the flight phase and the clearances, then advanced by the rules.
TEST_F(AutoFlyLifecycleBridge, TheDerivedPhaseFollowsTheFlightObject) {
    // The phase is derived from the flight object at once, without stepping through the earlier
    // phases. A clearance without a departure runway falls back to PREFLIGHT, and an arrival with
    // no known parking goes straight to PARKED, the same results the advance table gives for these
    // cases.
    const struct {
        const char* what;
        void (*set)(pilot&);
        bool onGround;
        P phase;
    } rows[] = {
        {"at the gate", [](pilot& p) { departureRunway(p); }, true, P::PREFLIGHT},
        {"cleared", [](pilot& p) { departureRunway(p), p.isIFRCleared = 1; }, true, P::CLEARANCE_RECEIVED},
        {"cleared without a departure runway", [](pilot& p) { p.isIFRCleared = 1; }, true, P::PREFLIGHT},
        {"taxiing", [](pilot& p) { departureRunway(p), p.isIFRCleared = p.isTaxiingApproved = 1; }, true, P::TAXI_OUT},
        {"at the holding point",
         [](pilot& p) { departureRunway(p), p.isIFRCleared = p.isTaxiingApproved = p.isOnHoldingPoint = 1; }, true,
         P::HOLDING_POINT},
        {"cleared for takeoff, not yet lined up",
         [](pilot& p) {
             departureRunway(p);
             p.isIFRCleared = p.isTaxiingApproved = p.isOnHoldingPoint = p.clearedToTakeOff = 1;
             // 120 m before the threshold, 90 m to the right and turned 90 degrees away: cleared
             // for takeoff but not in position, so the phase stops at LINEUP.
             pointFrom(-120.0, 90.0, &p.lat, &p.lon);
             p.heading = kRwyHeading - 90.0f;
         },
         true, P::LINEUP},
        {"cleared for takeoff, lined up",
         [](pilot& p) {
             departureRunway(p);
             p.isIFRCleared = p.isTaxiingApproved = p.isOnHoldingPoint = p.clearedToTakeOff = 1;
             // 60 m past the threshold, 1 m off the centreline and on the runway heading. The
             // clearance is the same as in the row above, so position and heading alone make the
             // difference between LINEUP and TAKEOFF_ROLL.
             pointFrom(60.0, 1.0, &p.lat, &p.lon);
             p.heading = kRwyHeading;
         },
         true, P::TAKEOFF_ROLL},
        {"line up and wait", [](pilot& p) { departureRunway(p), p.isIFRCleared = 1, p.lineUpAndWaitActive = true; },
         true, P::LINEUP},
        {"airborne", [](pilot& p) { p.flightPhase = FlightPhase::Airborne; }, false, P::CLIMB},
        {"en route", [](pilot& p) { p.flightPhase = FlightPhase::Enroute; }, false, P::CRUISE},
        {"approach", [](pilot& p) { p.flightPhase = FlightPhase::Approach; }, false, P::APPROACH},
        {"landing in the air", [](pilot& p) { p.flightPhase = FlightPhase::Landing, p.clearedToLand = 1; }, false,
         P::APPROACH},
        {"touched down before the landing report",
         [](pilot& p) { p.flightPhase = FlightPhase::Landing, p.clearedToLand = 1; }, true, P::LANDED},
        {"landed", [](pilot& p) { p.flightPhase = FlightPhase::Landing, p.landedNotified = true; }, true, P::LANDED},
        {"landed and vacated",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Landing, p.landedNotified = true, p.targetRunwayVacated = 1;
             // The parking name makes the arrival known. Without it the vacated runway would lead
             // on through TAXI_IN to PARKED.
             p.finalParkingName = "A4";
         },
         true, P::TAXI_IN},
        {"arrival with a parking", [](pilot& p) { p.flightPhase = FlightPhase::Arrival, p.finalParkingName = "A4"; },
         true, P::TAXI_IN},
        {"arrival with nowhere to park", [](pilot& p) { p.flightPhase = FlightPhase::Arrival; }, true, P::PARKED},
        {"parking read back",
         [](pilot& p) {
             p.flightPhase = FlightPhase::Arrival, p.finalParkingName = "A4", p.serviceTerminated = true;
             p.RunwayParking.id = 1;
         },
         true, P::PARKED},
    };
    for (const auto& row : rows) {
        testsupport::resetFlight();
        pilotObj.currentCrossingIndex = -1;
        pilotObj.category = 1;
        row.set(pilotObj);
        // Written after the row's own setup so that the flight object and the argument passed
        // below always agree about being on the ground.
        pilotObj.onGround = row.onGround ? 1 : 0;
        AutoFlyOperationalSnapshot s;
        AutoFlyProvider_FillOperationalSnapshot(&s);
        EXPECT_EQ(AutoFlyProvider_DeriveOperationalPhase(s, row.onGround, 440.0f), row.phase)
            << row.what << ": got "
            << AutoFlyOperationalPhase_Name(AutoFlyProvider_DeriveOperationalPhase(s, row.onGround, 440.0f));
    }
    // Nothing of the flight changes by asking.
    EXPECT_FALSE(AutoFlyProvider_LineupTargetReady(440.0f)) << "no departure runway";
}

}  // namespace file_AutoFlyLifecycleTest
