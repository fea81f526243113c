// The Departure Runway dialog under the simulated host, parked at Seattle-Tacoma with the
// sample CIFP files: runway clicks that leave the SID search to the navigation run, the
// per-runway cache (and its key, the airport and the runway), the rows as filled, Confirm
// in its three SID cases, Cancel and the close box, the on-runway tracking, the preview
// and its zoom, and a reviewed screenshot.
#include "AptDatFixtures.h"
#include "PngFile.h"
#include "StartedPlugin.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "atc/DialogReconciler.h"
#include "base/GeoConstants.h"
#include "display/NavDisplay.h"
#include "flightplan/FlightPlanList.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "windows/ActionResolver.h"
#include "windows/RunwayDialogs.h"

namespace file_DepartureRunwayDialogTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Seattle-Tacoma runway ends in file order.
enum End { k16L = 0, k34R = 1, k16C = 2, k34C = 3, k16R = 4, k34L = 5 };

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;
constexpr const char* kClearancePlaceholder = "the clearance request is not available yet";
constexpr const char* kFormPlaceholder = "the File Flight Plan form is not available yet";

MUI_Window& dlg() { return muiDepRunwayWin; }

int indexOfTag(int tag) {
    for (int i = 0; i < dlg().elementCount; ++i)
        if (dlg().elements[i].tag == tag) return i;
    return -1;
}

const MUI_Element& byTag(int tag) {
    static MUI_Element none{};
    const int i = indexOfTag(tag);
    return i >= 0 ? dlg().elements[i] : none;
}

const MUI_Element& byIndex(int i) { return dlg().elements[i]; }

// Captions of the SID rows that are shown.
std::vector<std::string> shownSidRows() {
    std::vector<std::string> out;
    for (int k = 0; k < kRwyDialogProcedureRows; ++k) {
        const MUI_Element& e = byIndex(depRwySection.rows[k]);
        if (e.visible) out.push_back(e.caption);
    }
    return out;
}

std::vector<std::string> sidNames() {
    std::vector<std::string> out;
    for (const pilot::sid& s : pilotObj.sids) out.push_back(s.name);
    return out;
}

int sidIndex(const std::string& name) {
    for (std::size_t i = 0; i < pilotObj.sids.size(); ++i)
        if (pilotObj.sids[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> entriesOfOrder(const std::vector<pilot::flightPlanLoc>& plan, int order) {
    std::vector<std::string> out;
    for (const pilot::flightPlanLoc& e : plan)
        if (e.order == order) out.push_back(e.name);
    return out;
}

// A point `along` nm down the runway from the end's threshold.
void placeOnRunway(const Parser::runway& end, double along) {
    const double h = end.heading * geo::kDegToRad;
    const double lat = end.lat + along * std::cos(h) / 60.0;
    const double lon = end.lon + along * std::sin(h) / (60.0 * std::cos(lat * geo::kDegToRad));
    xpsim::placeAircraft(lat, lon, end.heading, 0, true);
}

messaggio queued(int id) {
    messaggio m = kEmptyMessage;
    m.id = id;
    std::snprintf(m.text, sizeof m.text, "message %d", id);
    m.deferUntil = 1e9f;  // never due: stays in the queue while the test looks at it
    return m;
}

class DepartureRunwayDialogTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin(
            "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n"
            "previewSIDSTAR=true\nskipSIDSTAR=false\n",
            true);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        xpsim::runFrames(3);
        ASSERT_EQ(pilotObj.onGround, 1);
        ASSERT_EQ(pilotObj.departureAirport.runways.size(), 6u);
        ASSERT_STREQ(pilotObj.departureAirport.runways[k16C].name, "16C");
        ASSERT_TRUE(manualRunwaySelection);
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.plannedFL = 110;
        // The route starts at SUMMA, which makes SUMMA2 the favourite.
        pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(45.588f, -122.597f, "KPDX", kLegEnroute, 512, 0, 0, 0, 0, 0);
    }
    void TearDown() override {
        DialogMgr_InvalidateRwyCache();
        depRwyPendingSearch = depRwyCancelPending = depRwyDialogOpen = false;
        NavDisplay_HidePreview();
        previewZoom = 1.0f;
        StartedPluginTest::TearDown();
    }

    std::string cifp(const char* airport) const {
        return root_ + "/Resources/plugins/Vorlane/navdata/CIFP/" + airport + ".dat";
    }

    // Draws a frame (so every shown element has its rectangle), then clicks the middle of
    // the element with this tag, as the user would.
    static void click(int tag) {
        xpsim::runFrame();
        const MUI_Element& e = byTag(tag);
        ASSERT_TRUE(e.visible) << "tag " << tag;
        ASSERT_GT(e.x1, e.x0) << "tag " << tag;
        ASSERT_TRUE(xpsim::click(static_cast<int>((e.x0 + e.x1) / 2), static_cast<int>((e.y0 + e.y1) / 2)));
    }
    // Long enough for a navigation run (five a second).
    static void navigationTick() { xpsim::runSeconds(0.5); }

    // Opens the dialog, picks a runway and lets the navigation run list its SIDs.
    void openWithRunway(int end) {
        CreateDepartureRunwayDialog();
        click(kDepRwyTagFirstRunway + end);
        navigationTick();
        ASSERT_FALSE(depRwyPendingSearch);
    }

    bool clearanceRequested() const { return logCount(kClearancePlaceholder) > 0 || !pipeline.isEmpty(); }
};

// ---- opening and the deferred search ---------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, RunwayClickShowsSearchingAndTheRowsFillOnALaterNavigationRun) {
    CreateDepartureRunwayDialog();
    xpsim::runFrame();
    ASSERT_TRUE(dlg().isOpen);
    EXPECT_TRUE(RunwayDialogs_AnyShown());
    EXPECT_TRUE(depRwyDialogOpen);
    EXPECT_EQ(pilotObj.isRadioBusy, 1);
    EXPECT_STREQ(dlg().title, "Departure Runway");
    EXPECT_STREQ(byIndex(0).caption, "Runway Selection");
    EXPECT_EQ(byTag(kDepRwyTagAutomatic).checked, 1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(byTag(kDepRwyTagFirstRunway + i).visible);
        EXPECT_EQ(std::string(byTag(kDepRwyTagFirstRunway + i).caption),
                  std::string("Runway ") + pilotObj.departureAirport.runways[static_cast<size_t>(i)].name);
    }
    EXPECT_EQ(indexOfTag(kDepRwyTagFirstRunway + 6), -1);
    EXPECT_STREQ(byTag(kDepRwyTagChooseSID).caption, "Choose SID (pick a runway first)");
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).enabled, 0);
    EXPECT_EQ(byTag(kDepRwyTagNoSID).checked, 0);
    EXPECT_EQ(byTag(kDepRwyTagPreview).checked, 1);
    EXPECT_FALSE(byIndex(depRwySection.status).visible);

    click(kDepRwyTagFirstRunway + k16L);
    // Inside the click only the request is recorded.
    EXPECT_TRUE(depRwyPendingSearch);
    EXPECT_STREQ(depRwyPendingRunway, "16L");
    EXPECT_TRUE(pilotObj.sids.empty());
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).checked, 1);
    EXPECT_STREQ(byTag(kDepRwyTagChooseSID).caption, "Choose SID");
    EXPECT_EQ(byTag(kDepRwyTagAutomatic).checked, 0);
    EXPECT_EQ(byTag(kDepRwyTagFirstRunway + k16L).checked, 1);
    EXPECT_TRUE(byIndex(depRwySection.status).visible);
    EXPECT_STREQ(byIndex(depRwySection.status).caption, "Searching SID...");
    EXPECT_TRUE(shownSidRows().empty());

    navigationTick();
    EXPECT_FALSE(depRwyPendingSearch);
    EXPECT_EQ(depRwyCachedRwyIdx, k16L);
    const std::vector<std::string> names = sidNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(shownSidRows(), names);
    EXPECT_FALSE(byIndex(depRwySection.status).visible);
    EXPECT_STREQ(byIndex(depRwySection.separator).caption, "SIDs for Runway 16L");
    EXPECT_TRUE(byTag(kDepRwyTagAutomaticSID).visible);
    EXPECT_EQ(byTag(kDepRwyTagAutomaticSID).checked, 1);
    EXPECT_EQ(dlg().gridColumns, 3);
    // SUMMA2 climbs to 12000 ft, above the planned FL110: greyed, though the route's favourite.
    const MUI_Element& summa = byTag(kDepRwyTagFirstSID + sidIndex("SUMMA2"));
    EXPECT_STREQ(summa.tooltip, "SID restriction FL120 exceeds cruise altitude FL110");
    EXPECT_EQ(summa.highlighted, 0);
    EXPECT_FLOAT_EQ(summa.r, themeAccent[0] * 0.85f);
    EXPECT_STREQ(byTag(kDepRwyTagFirstSID + sidIndex("ELMAA3")).tooltip, "");
    int left = 0, right = 0;
    XPLMGetWindowGeometry(dlg().windowId, &left, nullptr, &right, nullptr);
    EXPECT_EQ(right - left, 2 * (65 * 3 + 18));
}

TEST_F(DepartureRunwayDialogTest, CacheServesARunwayAgainWithoutTheFileUntilTheReset) {
    openWithRunway(k16L);
    const std::vector<std::string> first = sidNames();
    ASSERT_FALSE(first.empty());
    click(kDepRwyTagFirstRunway + k34R);
    navigationTick();
    EXPECT_EQ(depRwyCachedRwyIdx, k34R);

    // The file is gone: a second visit can only come from the cache.
    ASSERT_TRUE(std::filesystem::remove(cifp("KSEA")));
    click(kDepRwyTagFirstRunway + k16L);
    navigationTick();
    EXPECT_EQ(sidNames(), first);
    EXPECT_EQ(shownSidRows(), first);

    // The cached runway clicked again is shown at once, with no search step.
    click(kDepRwyTagFirstRunway + k16L);
    EXPECT_FALSE(depRwyPendingSearch);
    EXPECT_FALSE(byIndex(depRwySection.status).visible);
    EXPECT_EQ(shownSidRows(), first);

    // After the reset's invalidation the runway is searched again (and finds no file now).
    DialogMgr_InvalidateRwyCache();
    EXPECT_EQ(depRwyCachedRwyIdx, -2);
    EXPECT_TRUE(depRwyDialogOpen);  // the window is open: the dialog stays open
    click(kDepRwyTagFirstRunway + k34R);
    click(kDepRwyTagFirstRunway + k16L);
    navigationTick();
    EXPECT_TRUE(pilotObj.sids.empty());
    EXPECT_STREQ(byIndex(depRwySection.status).caption, "No SID available for Runway 16L");
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).enabled, 0);
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).checked, 0);
    EXPECT_EQ(byTag(kDepRwyTagNoSID).enabled, 0);
    EXPECT_FALSE(depRwyExpandSID);
}

// The same row index at another airport is another runway: a new flight filed elsewhere
// without a reset gets that airport's SIDs.
TEST_F(DepartureRunwayDialogTest, CachedRowOfOneAirportIsNeverServedForAnother) {
    openWithRunway(0);
    ASSERT_NE(sidIndex("SEA8"), -1);
    click(kDepRwyTagCancel);

    Parser kpdx;
    const std::string apt = aptfixture::samplePath();
    ASSERT_EQ(kpdx.readAptDat("KPDX", apt, aptfixture::headerOffset(apt, "KPDX"), 0.0f), 1);
    ASSERT_GE(kpdx.runways.size(), 2u);
    pilotObj.departureAirport = kpdx;
    pilotObj.depICAO = "KPDX";
    openWithRunway(0);
    EXPECT_EQ(sidIndex("SEA8"), -1);
    EXPECT_NE(sidIndex("LAVAA6"), -1);
    EXPECT_EQ(shownSidRows(), sidNames());
}

TEST_F(DepartureRunwayDialogTest, RequestWithChooseSidUncheckedFillsHiddenRowsShownLaterWithoutASearch) {
    CreateDepartureRunwayDialog();
    click(kDepRwyTagNoSID);
    EXPECT_TRUE(depRwyNoSID);
    click(kDepRwyTagFirstRunway + k16L);
    // "Don't use SID" still searches; the rows stay hidden.
    EXPECT_TRUE(depRwyPendingSearch);
    EXPECT_FALSE(depRwyExpandSID);
    EXPECT_STREQ(byTag(kDepRwyTagChooseSID).caption, "Choose SID (uncheck Don't use SID first)");
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).enabled, 0);
    navigationTick();
    EXPECT_EQ(pilotObj.sids.size(), 3u);
    EXPECT_TRUE(shownSidRows().empty());
    EXPECT_FALSE(byTag(kDepRwyTagAutomaticSID).visible);

    // Unchecking "Don't use SID" makes "Choose SID" available; checking it shows the
    // cached rows at once.
    click(kDepRwyTagNoSID);
    EXPECT_FALSE(depRwyNoSID);
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).enabled, 1);
    EXPECT_STREQ(byTag(kDepRwyTagChooseSID).caption, "Choose SID");
    click(kDepRwyTagChooseSID);
    EXPECT_TRUE(depRwyExpandSID);
    EXPECT_FALSE(depRwyPendingSearch);
    EXPECT_FALSE(byIndex(depRwySection.status).visible);
    EXPECT_EQ(shownSidRows(), sidNames());

    // Checking "Don't use SID" collapses "Choose SID".
    click(kDepRwyTagNoSID);
    EXPECT_FALSE(depRwyExpandSID);
    EXPECT_EQ(byTag(kDepRwyTagChooseSID).checked, 0);
    EXPECT_TRUE(shownSidRows().empty());
    EXPECT_EQ(depRwySelectedSID, -1);
}

TEST_F(DepartureRunwayDialogTest, VfrFlightOrSkipSettingOpensWithDontUseSidChecked) {
    struct Case {
        bool vfr, skip, noSid;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "vfr " << c.vfr << " skip " << c.skip);
        pilotObj.vfrFlight = c.vfr;
        skipSIDSTAR = c.skip;
        CreateDepartureRunwayDialog();
        EXPECT_EQ(depRwyNoSID, c.noSid);
        EXPECT_EQ(byTag(kDepRwyTagNoSID).checked, c.noSid ? 1 : 0);
        DepRwyDialog_Action(&dlg(), kDepRwyTagFirstRunway + k16C);
        EXPECT_EQ(byTag(kDepRwyTagChooseSID).enabled, c.noSid ? 0 : 1);
        EXPECT_STREQ(byTag(kDepRwyTagChooseSID).caption,
                     c.noSid ? "Choose SID (uncheck Don't use SID first)" : "Choose SID");
        DepRwyDialog_Action(&dlg(), kDepRwyTagCancel);
    }
    pilotObj.vfrFlight = false;
    skipSIDSTAR = false;
}

// ---- the rows as filled ---------------------------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, RowsTakeUpToFourColumnsAndGreyProceduresRestrictedAboveCruise) {
    CreateDepartureRunwayDialog();
    xpsim::runFrame();
    struct Case {
        int procedures;
        int columns, rows, width;
    };
    for (const Case c : {Case{3, 3, 3, 2 * (65 * 3 + 18)}, Case{5, 4, 5, 556}, Case{33, 4, 32, 556}}) {
        SCOPED_TRACE(c.procedures);
        std::vector<pilot::sid> procs(static_cast<size_t>(c.procedures));
        for (int i = 0; i < c.procedures; ++i) procs[static_cast<size_t>(i)].name = "P" + std::to_string(i);
        bool expand = true;
        int selected = 5;
        RwyDialog_FillProcedureRows(&dlg(), depRwySection, true, "16C", procs, {}, c.procedures, &expand, false,
                                    &selected, 110);
        EXPECT_EQ(dlg().gridColumns, c.columns);
        EXPECT_EQ(static_cast<int>(shownSidRows().size()), c.rows);
        EXPECT_EQ(selected, -1);
        for (int k = 0; k < c.rows; ++k) EXPECT_EQ(byIndex(depRwySection.rows[k]).gridCol, k % c.columns) << k;
        int left = 0, right = 0;
        XPLMGetWindowGeometry(dlg().windowId, &left, nullptr, &right, nullptr);
        EXPECT_EQ(right - left, c.width);
    }

    // Highest restriction 120 against cruise FL100; a favourite keeps the dimmed accent.
    std::vector<pilot::sid> procs(3);
    procs[0].name = "HIGH1";
    procs[1].name = "FAV2";
    procs[1].routeMatch = true;
    procs[2].name = "LOW3";
    std::vector<pilot::sidFix> fixes(4);
    fixes[0].procText1 = "HIGH1", fixes[0].rest = 40;
    fixes[1].procText1 = "HIGH1", fixes[1].rest = 120;
    fixes[2].procText1 = "FAV2", fixes[2].rest = 150;
    fixes[3].procText1 = "LOW3", fixes[3].rest = 90;
    struct Grey {
        int plannedFL;
        bool high, fav;
    };
    for (const Grey g : {Grey{100, true, true}, Grey{0, false, false}, Grey{130, false, true}}) {
        SCOPED_TRACE(g.plannedFL);
        bool expand = true;
        int selected = -1;
        RwyDialog_FillProcedureRows(&dlg(), depRwySection, true, "16C", procs, fixes, 3, &expand, false, &selected,
                                    g.plannedFL);
        const MUI_Element& high = byIndex(depRwySection.rows[0]);
        const MUI_Element& fav = byIndex(depRwySection.rows[1]);
        const MUI_Element& low = byIndex(depRwySection.rows[2]);
        EXPECT_EQ(high.r, g.high ? 0.75f : 0.0f);
        EXPECT_STREQ(high.tooltip, g.high ? "SID restriction FL120 exceeds cruise altitude FL100" : "");
        EXPECT_EQ(high.enabled, 1);
        EXPECT_EQ(fav.highlighted, g.fav ? 0 : 1);
        EXPECT_FLOAT_EQ(fav.g, g.fav ? themeAccent[1] * 0.85f : 0.0f);
        EXPECT_EQ(low.r, 0.0f);
        EXPECT_STREQ(low.tooltip, "");
    }
}

// ---- Confirm ------------------------------------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, ConfirmFilesThePickedSidAndRequestsTheClearance) {
    openWithRunway(k16L);
    const int elmaa = sidIndex("ELMAA3");
    ASSERT_GE(elmaa, 0);
    click(kDepRwyTagFirstSID + elmaa);
    EXPECT_EQ(depRwySelectedSID, elmaa);
    EXPECT_EQ(byTag(kDepRwyTagAutomaticSID).checked, 0);
    pipeline.enqueue(queued(30));  // a stale clearance step of an earlier flow
    pipeline.enqueue(queued(500));
    ASSERT_EQ(isFPFiled, 0);

    click(kDepRwyTagConfirm);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(pilotObj.isFPFiled, 1);
    EXPECT_EQ(pilotObj.preferedDepRwyID, k16L + 1);
    EXPECT_EQ(pilotObj.selectedSID, elmaa);
    EXPECT_TRUE(pilotObj.sidFiled);
    EXPECT_TRUE(pilotObj.sidSelezionata);
    EXPECT_EQ(entriesOfOrder(pilotObj.FlightPlan, kLegSid), (std::vector<std::string>{"KWEST", "CARRO", "ELMAA"}));
    EXPECT_EQ(pipeline.peekNext().id, 500);
    EXPECT_TRUE(clearanceRequested());
    EXPECT_EQ(pilotObj.arrFullName.find("Intl"), std::string::npos);
    EXPECT_FALSE(pilotObj.arrFullName.empty());
    EXPECT_FALSE(pilotObj.startedOnRunway);
    EXPECT_FALSE(depRwyDialogOpen);
    EXPECT_EQ(depRwySelectedRwy, -1);
    EXPECT_EQ(depRwyCachedRwyIdx, -2);
    EXPECT_FALSE(dlg().isOpen);
    EXPECT_TRUE(NavDisplay_PreviewPoints().empty());

    // A second confirmation finds nothing open.
    EXPECT_FALSE(Dialogs_ConfirmDepartureRunwaySelection());
    xpsim::runFrame();
    for (const xpsim::WindowInfo& w : xpsim::listWindows())
        EXPECT_NE(w.title, "Departure Runway") << "the dialog's window is gone, not left hidden";
}

TEST_F(DepartureRunwayDialogTest, ConfirmWithoutSidDropsEverySidEntryAndKeepsTheRoute) {
    pilotObj.FlightPlan.clear();
    pilotObj.AddToFlightPlan(47.3f, -122.3f, "LACRE", kLegSid, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlanBackup(47.3f, -122.3f, "LACRE", kLegSid, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlanBackup(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
    pilotObj.clearedSID = "SUMMA2";
    openWithRunway(k16C);
    click(kDepRwyTagNoSID);
    click(kDepRwyTagConfirm);

    EXPECT_TRUE(entriesOfOrder(pilotObj.FlightPlan, kLegSid).empty());
    EXPECT_TRUE(entriesOfOrder(pilotObj.FlightPlanBackup, kLegSid).empty());
    EXPECT_EQ(entriesOfOrder(pilotObj.FlightPlan, kLegEnroute), std::vector<std::string>{"SUMMA"});
    EXPECT_TRUE(pilotObj.sids.empty());
    EXPECT_TRUE(pilotObj.sidFixes.empty());
    EXPECT_TRUE(pilotObj.clearedSID.empty());
    EXPECT_FALSE(pilotObj.sidFiled);
    EXPECT_TRUE(pilotObj.sidSelezionata);
    EXPECT_TRUE(pilotObj.starSelezionata);
    EXPECT_EQ(pilotObj.preferedDepRwyID, k16C + 1);
    EXPECT_TRUE(clearanceRequested());
}

TEST_F(DepartureRunwayDialogTest, ConfirmWithAutomaticRunwayFilesNoRunwayChoice) {
    CreateDepartureRunwayDialog();
    EXPECT_TRUE(Dialogs_ConfirmDepartureRunwaySelection());
    EXPECT_EQ(pilotObj.preferedDepRwyID, 0);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_TRUE(pilotObj.sidSelezionata);
    EXPECT_TRUE(clearanceRequested());
    EXPECT_FALSE(Dialogs_ConfirmDepartureRunwaySelection());
}

// The arrival's name and position come from the navigation database only for an airport
// with exactly the filed ident; the database's partial-ident match is not taken.
TEST_F(DepartureRunwayDialogTest, ConfirmNamesTheArrivalOnlyFromAnExactIdent) {
    struct Case {
        const char* icao;
        bool found;
    };
    for (const Case c : {Case{"KPDX", true}, Case{"KPD", false}}) {
        SCOPED_TRACE(c.icao);
        pilotObj.arrICAO = c.icao;
        pilotObj.arrFullName.clear();
        pilotObj.LatDestino = pilotObj.LonDestino = 0.0f;
        isFPFiled = 0;
        CreateDepartureRunwayDialog();
        ASSERT_TRUE(Dialogs_ConfirmDepartureRunwaySelection());
        if (c.found) {
            EXPECT_NE(pilotObj.arrFullName, c.icao);
            EXPECT_NEAR(pilotObj.LatDestino, 45.59, 0.05);
            EXPECT_NEAR(pilotObj.LonDestino, -122.6, 0.05);
        } else {
            EXPECT_EQ(pilotObj.arrFullName, c.icao);
            EXPECT_EQ(pilotObj.LatDestino, 0.0f);
        }
    }
}

TEST_F(DepartureRunwayDialogTest, ActionResolverConfirmsTheOpenDialog) {
    NextAction action;
    EXPECT_FALSE(ActionResolver_GetNext(&pilotObj, ActionActor::User, &action));
    CreateDepartureRunwayDialog();
    ASSERT_TRUE(ActionResolver_GetNext(&pilotObj, ActionActor::User, &action));
    EXPECT_EQ(action.type, NextActionType::DepartureRunwayConfirm);
    EXPECT_STREQ(action.label, "Confirm departure runway");
    EXPECT_TRUE(ActionResolver_Execute(&pilotObj, ActionActor::AutoFly, &action));
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_FALSE(ActionResolver_GetNext(&pilotObj, ActionActor::User, &action));
}

// ---- Cancel and the close box -----------------------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, CancelAndTheCloseBoxThrowTheChoiceAwayAndReopenTheForm) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        const int formsBefore = logCount(kFormPlaceholder);
        openWithRunway(k16R);
        if (closeBox) {
            XPLMSetWindowIsVisible(dlg().windowId, 0);  // what the close box does
            xpsim::runFrame();
            xpsim::runFrame();
        } else {
            click(kDepRwyTagCancel);
        }
        EXPECT_FALSE(depRwyDialogOpen);
        EXPECT_FALSE(depRwyCancelPending);
        EXPECT_FALSE(dlg().isOpen);
        EXPECT_EQ(isFPFiled, 0);
        EXPECT_EQ(pilotObj.preferedDepRwyID, 0);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(depRwySelectedRwy, -1);
        EXPECT_EQ(depRwyCachedRwyIdx, -2);
        EXPECT_TRUE(fileFlightPlanWinIsOpen == 1 || logCount(kFormPlaceholder) == formsBefore + 1);
        EXPECT_FALSE(clearanceRequested());
    }
}

// In VR the simulator shows only windows moved into the headset: the dialog follows the user
// there and back, open with its choice all along, and stands on the UI monitor again after.
TEST_F(DepartureRunwayDialogTest, TheDialogFollowsIntoVrAndBackWithItsChoice) {
    deliverSimMessages();
    openWithRunway(k16R);
    xpsim::setVr(true);
    EXPECT_TRUE(XPLMWindowIsInVR(dlg().windowId));
    EXPECT_EQ(XPLMGetWindowIsVisible(dlg().windowId), 1);
    xpsim::runSeconds(1.0);  // frames and navigation runs while in VR
    EXPECT_TRUE(dlg().isOpen);
    xpsim::setVr(false);
    xpsim::runFrame();
    EXPECT_FALSE(XPLMWindowIsInVR(dlg().windowId));
    EXPECT_TRUE(depRwyDialogOpen);
    EXPECT_TRUE(dlg().isOpen);
    EXPECT_EQ(XPLMGetWindowIsVisible(dlg().windowId), 1);
    int l = 0, t = 0, r = 0, b = 0, ul = 0, ut = 0, ur = 0, ub = 0;
    XPLMGetWindowGeometry(dlg().windowId, &l, &t, &r, &b);
    MUI_GetUIBounds(&ul, &ut, &ur, &ub);
    EXPECT_TRUE(l >= ul && r <= ur && b >= ub && t <= ut) << l << " " << t << " " << r << " " << b;
    EXPECT_EQ(depRwySelectedRwy, k16R);
    EXPECT_FALSE(clearanceRequested());
}

// ---- on the runway -----------------------------------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, OnARunwayOnlyItsRowShowsItsSidsComeUnaskedAndConfirmSkipsTheGround) {
    const Parser::runway end = pilotObj.departureAirport.runways[k16C];
    placeOnRunway(end, 0.3);
    xpsim::runFrame();
    CreateDepartureRunwayDialog();
    EXPECT_STREQ(byIndex(0).caption, "On Runway 16C");
    EXPECT_FALSE(byTag(kDepRwyTagAutomatic).visible);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(byTag(kDepRwyTagFirstRunway + i).visible, i == k16C ? 1 : 0);
        EXPECT_EQ(byTag(kDepRwyTagFirstRunway + i).checked, i == k16C ? 1 : 0);
    }
    EXPECT_TRUE(depRwyPendingSearch);
    EXPECT_STREQ(depRwyPendingRunway, "16C");
    navigationTick();
    EXPECT_EQ(depRwyCachedRwyIdx, k16C);
    EXPECT_FALSE(pilotObj.sids.empty());

    // Rolling off brings back every row and "Automatic".
    xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
    xpsim::runFrames(2);
    EXPECT_STREQ(byIndex(0).caption, "Runway Selection");
    EXPECT_EQ(byTag(kDepRwyTagAutomatic).visible, 1);
    EXPECT_EQ(byTag(kDepRwyTagAutomatic).checked, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(byTag(kDepRwyTagFirstRunway + i).visible, 1);
    EXPECT_EQ(depRwySelectedRwy, -1);

    // Back on 16C and confirmed there: ground and taxi are skipped.
    placeOnRunway(end, 0.3);
    xpsim::runFrames(2);
    EXPECT_EQ(depRwySelectedRwy, k16C);
    click(kDepRwyTagConfirm);
    EXPECT_TRUE(pilotObj.startedOnRunway);
    EXPECT_EQ(pilotObj.isPBApproved, 1);
    EXPECT_EQ(pilotObj.isEngStartApproved, 1);
    EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1);
}

// ---- preview ---------------------------------------------------------------------------------------

TEST_F(DepartureRunwayDialogTest, PreviewShowsTheRunwayAndTheSidUnderThePointerAndTheWheelZooms) {
    openWithRunway(k16L);
    xpsim::runFrame();
    std::vector<NavPreviewPoint> points = NavDisplay_PreviewPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].label, "RWY 16L");
    EXPECT_EQ(points[1].label, "RWY 34R");
    EXPECT_EQ(points[0].kind, 0);

    const int summa = sidIndex("SUMMA2");
    ASSERT_GE(summa, 0);
    const MUI_Element& row = byTag(kDepRwyTagFirstSID + summa);
    xpsim::moveMouse(static_cast<int>((row.x0 + row.x1) / 2), static_cast<int>((row.y0 + row.y1) / 2));
    xpsim::runFrames(2);
    points = NavDisplay_PreviewPoints();
    ASSERT_GT(points.size(), 2u);
    for (std::size_t i = 2; i < points.size(); ++i) EXPECT_EQ(points[i].kind, 1);
    EXPECT_EQ(points.back().label, "SUMMA");

    struct Step {
        int clicks;
        float zoom;
    };
    for (const Step s : {Step{1, 1.15f}, Step{-1, 1.15f * 0.87f}}) {
        EXPECT_TRUE(DepRwyDialog_OnWheel(&dlg(), 0, 0, s.clicks));
        EXPECT_FLOAT_EQ(previewZoom, s.zoom);
    }
    for (int i = 0; i < 40; ++i) DepRwyDialog_OnWheel(&dlg(), 0, 0, 1);
    EXPECT_FLOAT_EQ(previewZoom, 10.0f);
    for (int i = 0; i < 80; ++i) DepRwyDialog_OnWheel(&dlg(), 0, 0, -1);
    EXPECT_FLOAT_EQ(previewZoom, 0.3f);

    // Preview off: the nav display loses it and the wheel passes through.
    click(kDepRwyTagPreview);
    EXPECT_FALSE(previewSIDSTAR);
    EXPECT_TRUE(NavDisplay_PreviewPoints().empty());
    EXPECT_FALSE(DepRwyDialog_OnWheel(&dlg(), 0, 0, 1));
    xpsim::runFrame();
    EXPECT_TRUE(NavDisplay_PreviewPoints().empty());
}

// The preview beside the dialog draws KSEA's three runways with the chosen end in bold red
// (its label five times over), the others at most once in green, and the SID's fixes; hovering
// another runway row previews that runway, its end in bold instead.
TEST_F(DepartureRunwayDialogTest, ThePreviewShowsTheAirportsRunwaysWithTheChosenEndInBold) {
    const auto drawnAs = [](const std::string& text, float red) {
        int n = 0;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text && std::fabs(t.rgb[0] - red) < 0.01f) ++n;
        return n;
    };
    openWithRunway(k16L);
    click(kDepRwyTagFirstSID + sidIndex("SUMMA2"));
    xpsim::moveMouse(5, 5);
    xpsim::runFrame();
    EXPECT_EQ(drawnAs("16L", 1.0f), 5);
    EXPECT_EQ(drawnAs("16L", 0.3f), 0);
    // Zoomed out to the SID the parallels lie a few pixels apart: each other name is drawn
    // once, clear of the rest, or left out where no place along its runway is free.
    int others = 0;
    for (const char* other : {"34R", "16C", "34C", "16R", "34L"}) {
        EXPECT_LE(drawnAs(other, 0.3f), 1) << other;
        others += drawnAs(other, 0.3f);
    }
    EXPECT_GE(others, 3);
    EXPECT_EQ(drawnAs("SUMMA", 1.0f), 1) << "the SID's last fix";

    const MUI_Element& row = byTag(kDepRwyTagFirstRunway + k34L);
    xpsim::moveMouse(static_cast<int>((row.x0 + row.x1) / 2), static_cast<int>((row.y0 + row.y1) / 2));
    xpsim::runFrames(2);
    EXPECT_EQ(drawnAs("34L", 1.0f), 5);
    EXPECT_EQ(drawnAs("16L", 0.3f), 1);
}

// The reviewed look of the dialog with its SID list and the preview beside it. With
// VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST_F(DepartureRunwayDialogTest, DialogWithPreviewMatchesTheGoldenScreenshot) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/departure_runway_dialog.png";
    openWithRunway(k16L);
    click(kDepRwyTagFirstSID + sidIndex("SUMMA2"));
    xpsim::moveMouse(5, 5);
    xpsim::runSeconds(2.0);  // after the opening pulse
    const std::string shot = xpsim::simRoot() + "dialog.png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    testsupport::RgbImage got;
    ASSERT_TRUE(testsupport::readPng(shot, &got));
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

}  // namespace

}  // namespace file_DepartureRunwayDialogTest
