// The Arrival Runway dialog under the simulated host, on a Seattle-Portland flight with the
// sample scenery and CIFP files: the runway rows with their ILS, every row's action on the
// selection and the "Choose STAR" row (each caption drawn inside the dialog), the STAR search left to the navigation
// run and its cache, Confirm (twice), the close box that does not close it, the reset, an arrival airport the index
// lacks, the preview's decision per aircraft category, the wheel and a reviewed screenshot. Then the Choose runway
// window through its opener.
#include "HeldAirportReads.h"
#include "PngFile.h"
#include "StartedPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "atc/ArrivalGround.h"
#include "atc/CenterCalls.h"
#include "enroute/NavigationCheck.h"
#include "airport/RouteGeometry.h"
#include "atc/DialogReconciler.h"
#include "base/AircraftProfile.h"
#include "display/NavDisplay.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanList.h"
#include "plugin/Reset.h"
#include "windows/ActionResolver.h"
#include "windows/RadioBoxActions.h"
#include "windows/RunwayDialogs.h"

namespace file_ArrivalRunwayDialogTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginEnable(void);
PLUGIN_API void XPluginDisable(void);

namespace {

// Portland runway ends in file order.
enum End { k10R = 0, k28L = 1, k10L = 2, k28R = 3, k03 = 4, k21 = 5 };

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;

MUI_Window& dlg() { return muiArrRunwayWin; }

int indexOfTag(MUI_Window& w, int tag) {
    for (int i = 0; i < w.elementCount; ++i)
        if (w.elements[i].tag == tag) return i;
    return -1;
}

const MUI_Element& byTag(int tag, MUI_Window& w = dlg()) {
    static MUI_Element none{};
    const int i = indexOfTag(w, tag);
    return i >= 0 ? w.elements[i] : none;
}

const MUI_Element& byIndex(int i) { return dlg().elements[i]; }

std::vector<std::string> shownStarRows() {
    std::vector<std::string> out;
    for (int k = 0; k < kRwyDialogProcedureRows; ++k) {
        const MUI_Element& e = byIndex(arrRwySection.rows[k]);
        if (e.visible) out.push_back(e.caption);
    }
    return out;
}

std::vector<std::string> starNames() {
    std::vector<std::string> out;
    for (const pilot::star& s : pilotObj.stars) out.push_back(s.name);
    return out;
}

int starIndex(const std::string& name) {
    for (std::size_t i = 0; i < pilotObj.stars.size(); ++i)
        if (pilotObj.stars[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> namesOfOrder(int order) {
    std::vector<std::string> out;
    for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan)
        if (e.order == order) out.push_back(e.name);
    return out;
}

std::string kinds(const std::vector<NavPreviewPoint>& points) {
    std::string out;
    for (const NavPreviewPoint& p : points) out += std::to_string(p.kind);
    return out;
}

class ArrivalRunwayDialogTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        start();
    }
    // The plugin started on the sample scenery, adjust (when given) changing the simulator
    // first, and the flight to Portland filed.
    void start(const std::function<void(xpsim::Options&)>& adjust = nullptr) {
        startPlugin(
            "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n"
            "previewSIDSTAR=true\nskipSIDSTAR=false\n",
            true, 12, 30.0, adjust);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        xpsim::runFrames(3);
        ASSERT_TRUE(manualRunwaySelection);
        ASSERT_NE(IcaoMap.find("KPDX"), IcaoMap.end());
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.plannedFL = 210;
        pilotObj.magneticVariation = 0.0f;
        pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(46.256972f, -122.309606f, "HELNS", kLegEnroute, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(46.089881f, -122.402750f, "KRATR", kLegEnroute, 512, 0, 0, 0, 0, 0);
        // As the filing leaves them with manual runway selection.
        lookForSTAR = 1;
        manualChooseSTAR = 1;
    }
    void TearDown() override {
        DialogMgr_InvalidateRwyCache();
        arrRwyPendingSearch = arrRwyDialogOpen = false;
        NavDisplay_HidePreview();
        previewZoom = 1.0f;
        StartedPluginTest::TearDown();
    }

    std::string cifp(const char* airport) const {
        return root_ + "/Resources/plugins/Vorlane/navdata/CIFP/" + airport + ".dat";
    }

    // Draws a frame (so every shown element has its rectangle), then clicks the middle of
    // the element with this tag, as the user would.
    static void click(int tag, MUI_Window& w = dlg()) {
        xpsim::runFrame();
        const MUI_Element& e = byTag(tag, w);
        ASSERT_TRUE(e.visible) << "tag " << tag;
        ASSERT_EQ(e.enabled, 1) << "tag " << tag;
        ASSERT_GT(e.x1, e.x0) << "tag " << tag;
        ASSERT_TRUE(xpsim::click(static_cast<int>((e.x0 + e.x1) / 2), static_cast<int>((e.y0 + e.y1) / 2)));
    }
    static void navigationTick() { xpsim::runSeconds(0.5); }
    // Stopped on the ground where the aircraft stands, after a take-off, Portland (100 nm
    // south) still the arrival; a navigation check then looks for the field it landed at.
    static void stoppedAwayFromPortland() {
        NaviCheck_Reset();  // no look taken by an earlier test's session
        pilot& f = pilotObj;
        isFPFiled = f.isFPFiled = 1;
        f.flightPhase = FlightPhase::Enroute;
        f.orarioDiDecollo = 1.0f;
        f.LatDestino = 45.5887f;
        f.LonDestino = -122.5975f;
        navigationTick();
    }

    void openWithRunway(int end) {
        CreateArrivalRunwayDialog();
        click(kArrRwyTagFirstRunway + end);
        navigationTick();
        ASSERT_FALSE(arrRwyPendingSearch);
    }
};

// ---- opening, the rows and the actions ----------------------------------------------------------

TEST_F(ArrivalRunwayDialogTest, OpensWithTheArrivalRunwaysAndTheirIls) {
    CreateArrivalRunwayDialog();
    xpsim::runFrame();
    ASSERT_TRUE(dlg().isOpen);
    EXPECT_TRUE(RunwayDialogs_AnyShown());
    EXPECT_TRUE(arrRwyDialogOpen);
    EXPECT_EQ(pilotObj.isRadioBusy, 1);
    EXPECT_STREQ(dlg().title, "Arrival Runway");
    EXPECT_EQ(dlg().blockClose, 1);
    EXPECT_EQ(byTag(kArrRwyTagAutomatic).checked, 1);
    // ILS records give the frequency and course; the localizer-only 21 gets none.
    const char* const captions[] = {"Runway 10R  (ILS 110.50 / 119\xC2\xB0)",
                                    "Runway 28L  (ILS 110.50 / 299\xC2\xB0)",
                                    "Runway 10L  (ILS 111.30 / 119\xC2\xB0)",
                                    "Runway 28R  (ILS 111.30 / 299\xC2\xB0)",
                                    "Runway 03",
                                    "Runway 21"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(byTag(kArrRwyTagFirstRunway + i).caption, captions[i]) << i;
    EXPECT_EQ(indexOfTag(dlg(), kArrRwyTagFirstRunway + 6), -1);
    EXPECT_EQ(arrRwyRunwayCount, 6);
    EXPECT_STREQ(byTag(kArrRwyTagChooseSTAR).caption, "Choose STAR (pick a runway first)");
    EXPECT_EQ(byTag(kArrRwyTagChooseSTAR).enabled, 0);
    EXPECT_EQ(byTag(kArrRwyTagNoSTAR).checked, 0);
    EXPECT_EQ(byTag(kArrRwyTagApproximation).checked, 1);
    EXPECT_EQ(byTag(kArrRwyTagParking).checked, manualParkingSelection ? 1 : 0);
    EXPECT_EQ(indexOfTag(dlg(), 3201), -1) << "no Cancel";
}

// Each click in turn, with the selection, the STAR rows and the "Choose STAR" row after it.
TEST_F(ArrivalRunwayDialogTest, EachRowsActionOnTheSelectionAndTheChooseStarRow) {
    CreateArrivalRunwayDialog();
    struct Step {
        const char* what;
        int tag;  // 0: a navigation run instead of a click
        int selectedRwy;
        bool expand, noStar, pending;
        const char* choose;
        int chooseEnabled;
        bool rowsShown;
        const char* status;  // nullptr: hidden
    };
    const Step steps[] = {
        {"runway 28L opens the STAR list", kArrRwyTagFirstRunway + k28L, k28L, true, false, true, "Choose STAR", 1,
         false, "Searching STAR..."},
        {"the navigation run fills it", 0, k28L, true, false, false, "Choose STAR", 1, true, nullptr},
        {"Don't use STAR collapses it", kArrRwyTagNoSTAR, k28L, false, true, false,
         "Choose STAR (uncheck Don't use STAR first)", 0, false, nullptr},
        {"a runway click then searches nothing", kArrRwyTagFirstRunway + k10R, k10R, false, true, false,
         "Choose STAR (uncheck Don't use STAR first)", 0, false, nullptr},
        {"unchecked again", kArrRwyTagNoSTAR, k10R, false, false, false, "Choose STAR", 1, false, nullptr},
        {"Choose STAR asks for 10R's STARs", kArrRwyTagChooseSTAR, k10R, true, false, true, "Choose STAR", 1, false,
         "Searching STAR..."},
        {"served", 0, k10R, true, false, false, "Choose STAR", 1, true, nullptr},
        {"Choose STAR unchecked", kArrRwyTagChooseSTAR, k10R, false, false, false, "Choose STAR", 1, false, nullptr},
        {"checked again: the cached list at once", kArrRwyTagChooseSTAR, k10R, true, false, false, "Choose STAR", 1,
         true, nullptr},
        {"Automatic", kArrRwyTagAutomatic, -1, false, false, false, "Choose STAR (pick a runway first)", 0, false,
         nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.tag == 0)
            navigationTick();
        else
            click(s.tag);
        EXPECT_EQ(arrRwySelectedRwy, s.selectedRwy);
        EXPECT_EQ(arrRwyExpandSTAR, s.expand);
        EXPECT_EQ(byTag(kArrRwyTagChooseSTAR).checked, s.expand ? 1 : 0);
        EXPECT_EQ(arrRwyNoSTAR, s.noStar);
        EXPECT_EQ(byTag(kArrRwyTagNoSTAR).checked, s.noStar ? 1 : 0);
        EXPECT_EQ(arrRwyPendingSearch, s.pending);
        EXPECT_STREQ(byTag(kArrRwyTagChooseSTAR).caption, s.choose);
        EXPECT_EQ(byTag(kArrRwyTagChooseSTAR).enabled, s.chooseEnabled);
        EXPECT_EQ(!shownStarRows().empty(), s.rowsShown);
        EXPECT_EQ(byTag(kArrRwyTagAutomaticSTAR).visible, s.rowsShown ? 1 : 0);
        EXPECT_EQ(byIndex(arrRwySection.status).visible, s.status ? 1 : 0);
        if (s.status) {
            EXPECT_STREQ(byIndex(arrRwySection.status).caption, s.status);
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(byTag(kArrRwyTagFirstRunway + i).checked, i == s.selectedRwy ? 1 : 0) << i;
        EXPECT_EQ(byTag(kArrRwyTagAutomatic).checked, s.selectedRwy < 0 ? 1 : 0);
        EXPECT_EQ(byTag(kArrRwyTagConfirm).enabled, 1);
        // Every row's caption, the longest "Choose STAR" one too, is drawn inside the window.
        xpsim::runFrames(2);
        for (const xpsim::DrawnText& t : xpsim::drawnText()) {
            if (t.window != dlg().windowId || !t.clipped) continue;
            bool row = false;
            for (int i = 0; i < dlg().elementCount; ++i)
                if (byIndex(i).visible && t.text == byIndex(i).caption) row = true;
            if (!row) continue;
            EXPECT_LE(t.x + t.width, t.clipRight) << t.text << " runs past the dialog's right edge";
        }
    }
}

TEST_F(ArrivalRunwayDialogTest, StarRowsComeOnALaterNavigationRunAndFromTheCacheAfterwards) {
    CreateArrivalRunwayDialog();
    click(kArrRwyTagFirstRunway + k28L);
    EXPECT_TRUE(pilotObj.stars.empty()) << "nothing is searched inside the click";
    navigationTick();
    EXPECT_EQ(arrRwyCachedRwyIdx, k28L);
    EXPECT_EQ(starNames(), (std::vector<std::string>{"HHOOD5", "KRATR3"}));
    EXPECT_EQ(shownStarRows(), starNames());
    EXPECT_STREQ(byIndex(arrRwySection.separator).caption, "STARs for Runway 28L");
    EXPECT_EQ(byTag(kArrRwyTagAutomaticSTAR).checked, 1);

    // A STAR row and "Automatic STAR".
    click(kArrRwyTagFirstSTAR + starIndex("KRATR3"));
    EXPECT_EQ(arrRwySelectedSTAR, starIndex("KRATR3"));
    EXPECT_EQ(byTag(kArrRwyTagAutomaticSTAR).checked, 0);
    click(kArrRwyTagAutomaticSTAR);
    EXPECT_EQ(arrRwySelectedSTAR, -1);

    // Another runway, then 28L again without the file: from the cache.
    click(kArrRwyTagFirstRunway + k21);
    navigationTick();
    ASSERT_TRUE(std::filesystem::remove(cifp("KPDX")));
    click(kArrRwyTagFirstRunway + k28L);
    navigationTick();
    EXPECT_EQ(starNames(), (std::vector<std::string>{"HHOOD5", "KRATR3"}));
    // A runway without STARs after the reset's invalidation.
    DialogMgr_InvalidateRwyCache();
    EXPECT_TRUE(arrRwyDialogOpen) << "the window is open: the dialog stays open";
    click(kArrRwyTagFirstRunway + k03);
    navigationTick();
    EXPECT_STREQ(byIndex(arrRwySection.status).caption, "No STAR available for Runway 03");
    EXPECT_EQ(byTag(kArrRwyTagChooseSTAR).enabled, 0);
    EXPECT_EQ(byTag(kArrRwyTagNoSTAR).enabled, 0);
    EXPECT_TRUE(shownStarRows().empty());
}

TEST_F(ArrivalRunwayDialogTest, VfrFlightOrSkipSettingOpensWithDontUseStarChecked) {
    struct Case {
        bool vfr, skip, noStar;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "vfr " << c.vfr << " skip " << c.skip);
        pilotObj.vfrFlight = c.vfr;
        skipSIDSTAR = c.skip;
        CreateArrivalRunwayDialog();
        EXPECT_EQ(arrRwyNoSTAR, c.noStar);
        EXPECT_EQ(byTag(kArrRwyTagNoSTAR).checked, c.noStar ? 1 : 0);
        EXPECT_STREQ(byTag(kArrRwyTagChooseSTAR).caption, "Choose STAR (pick a runway first)");
        EXPECT_EQ(byTag(kArrRwyTagChooseSTAR).enabled, 0);
    }
}

TEST_F(ArrivalRunwayDialogTest, ApproximationAndParkingRowsSetTheirSettings) {
    CreateArrivalRunwayDialog();
    ASSERT_FALSE(skipApprox);
    click(kArrRwyTagApproximation);
    EXPECT_TRUE(skipApprox);
    Settings_FinishWrites();
    EXPECT_NE(testsupport::readFile(settingsPath()).find("skipApprox=true"), std::string::npos) << "written at once";
    const bool parking = manualParkingSelection;
    click(kArrRwyTagParking);
    EXPECT_EQ(manualParkingSelection, !parking);
}

// ---- Confirm, the close box and the reset ----------------------------------------------------

TEST_F(ArrivalRunwayDialogTest, ConfirmBuildsTheChosenArrivalOnceAndGivesTheLandingInformation) {
    openWithRunway(k28L);
    click(kArrRwyTagFirstSTAR + starIndex("KRATR3"));

    // The close box does not close it.
    XPLMSetWindowIsVisible(dlg().windowId, 0);
    xpsim::runFrames(2);
    EXPECT_TRUE(dlg().isOpen);
    EXPECT_EQ(XPLMGetWindowIsVisible(dlg().windowId), 1);
    EXPECT_TRUE(arrRwyDialogOpen);

    NextAction action;
    ASSERT_TRUE(ActionResolver_GetNext(&pilotObj, ActionActor::User, &action));
    EXPECT_EQ(action.type, NextActionType::ArrivalRunwayConfirm);
    EXPECT_STREQ(action.label, "Confirm arrival runway");

    click(kArrRwyTagConfirm);
    EXPECT_EQ(pilotObj.preferedArrRwyID, k28L + 1);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "28L");
    EXPECT_EQ(pilotObj.stars[static_cast<size_t>(pilotObj.selectedSTAR)].name, "KRATR3");
    EXPECT_EQ(namesOfOrder(kLegStar), (std::vector<std::string>{"OKARE", "CREAK", "THEID"}));
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 28L");
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 1) << "the landing information counts as given";
    EXPECT_FALSE(arrRwyDialogOpen);
    EXPECT_EQ(arrRwySelectedRwy, -1);
    EXPECT_EQ(arrRwyCachedRwyIdx, -2);
    EXPECT_FALSE(dlg().isOpen);
    EXPECT_EQ(dlg().blockClose, 0);
    EXPECT_TRUE(NavDisplay_PreviewPoints().empty());
    xpsim::runFrame();
    for (const xpsim::WindowInfo& w : xpsim::listWindows()) EXPECT_NE(w.title, "Arrival Runway");

    // A second Confirm changes nothing.
    const std::size_t planSize = pilotObj.FlightPlan.size();
    EXPECT_FALSE(Dialogs_ConfirmArrivalRunwaySelection());
    ArrRwyDialog_Apply();
    EXPECT_EQ(pilotObj.FlightPlan.size(), planSize);
    EXPECT_FALSE(ActionResolver_Execute(&pilotObj, ActionActor::AutoFly, &action));

    // The reset forgets the arrival and the choice; the plan stays until the next build.
    ArrRwyDialog_ResetArrivalSelection();
    EXPECT_EQ(pilotObj.arrivalState, 0);
    EXPECT_FALSE(pilotObj.ilsPathCreated);
    EXPECT_EQ(pilotObj.RunwayArrival.landingType, 0);
    EXPECT_EQ(pilotObj.RunwayArrival.ilsFrequency, 0);
    EXPECT_FALSE(pilotObj.starSelezionata);
    EXPECT_FALSE(pilotObj.starFiled);
    EXPECT_TRUE(pilotObj.stars.empty());
    EXPECT_TRUE(pilotObj.starFixes.empty());
    EXPECT_EQ(pilotObj.numeroDiStarTrovate, 0);
    EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 0);
    EXPECT_EQ(pilotObj.FlightPlan.size(), planSize);
}

// The radio box's "arrival runway" action (420, which no button offers) forgets the built
// arrival and opens the dialog afresh; the next Confirm builds from the route again.
TEST_F(ArrivalRunwayDialogTest, ArrivalRunwayActionResetsTheArrivalAndReopensTheDialog) {
    openWithRunway(k28L);
    click(kArrRwyTagConfirm);
    ASSERT_EQ(pilotObj.arrivalState, 2);
    ASSERT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 1);

    dialogIsOpen = 1;
    DialogControl_HandleTag(420);
    EXPECT_EQ(dialogIsOpen, 0);
    EXPECT_EQ(pilotObj.arrivalState, 0);
    EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 0);
    EXPECT_TRUE(pilotObj.stars.empty());
    ASSERT_TRUE(dlg().isOpen);
    EXPECT_TRUE(arrRwyDialogOpen);
    EXPECT_EQ(byTag(kArrRwyTagAutomatic).checked, 1);

    click(kArrRwyTagFirstRunway + k10R);
    navigationTick();
    click(kArrRwyTagConfirm);
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 10R");
    EXPECT_EQ(std::count_if(pilotObj.FlightPlan.begin(), pilotObj.FlightPlan.end(),
                            [](const pilot::flightPlanLoc& e) { return e.order == kLegRunway; }),
              1);
    EXPECT_EQ(pilotObj.arrivalState, 2);
}

// "Don't use STAR" after a runway click listed STARs: none comes into the plan; "Automatic
// STAR" is the search's own pick (for a route that begins at KRATR, KRATR3), never the STAR
// index a hand-picking filing left behind.
TEST_F(ArrivalRunwayDialogTest, ConfirmWithoutStarOrWithTheAutomaticStar) {
    struct Case {
        const char* what;
        bool noStar;
        std::vector<std::string> starFixes;
    };
    const Case cases[] = {{"Don't use STAR", true, {}}, {"Automatic STAR", false, {"OKARE", "CREAK", "THEID"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrRwyDialog_ResetArrivalSelection();
        lookForSTAR = 1;
        manualChooseSTAR = 1;
        pilotObj.selectedSTAR = 0;  // HHOOD5, left over
        pilotObj.FlightPlan.clear();
        pilotObj.FlightPlanBackup.clear();
        pilotObj.AddToFlightPlan(46.089881f, -122.402750f, "KRATR", kLegEnroute, 512, 0, 0, 0, 0, 0);
        openWithRunway(k28L);
        if (c.noStar) click(kArrRwyTagNoSTAR);
        EXPECT_TRUE(ActionResolver_Execute(&pilotObj, ActionActor::AutoFly, nullptr));
        EXPECT_EQ(namesOfOrder(kLegStar), c.starFixes);
        EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 28L");
        EXPECT_EQ(lookForSTAR, c.noStar ? 0 : 1);
    }
}

// The scratch model held Seattle (the runway chooser read it): an arrival airport the index
// lacks lists no runway at all, and a row listed for one airport is never applied to another.
TEST_F(ArrivalRunwayDialogTest, RowsBelongToTheArrivalAirportOnly) {
    CreateChooseRunwayControl(&pilotObj, 1);
    ASSERT_EQ(tmpParser.runways.size(), 6u);
    click(kChooseRunwayTagAutomatic, muiChooseRunwayWin);

    pilotObj.arrICAO = "KXYZ";
    CreateArrivalRunwayDialog();
    EXPECT_EQ(arrRwyRunwayCount, 0);
    EXPECT_EQ(indexOfTag(dlg(), kArrRwyTagFirstRunway), -1);
    EXPECT_EQ(byTag(kArrRwyTagAutomatic).checked, 1);
    EXPECT_TRUE(logCount("arrival airport 'KXYZ' is not in the airport index") > 0);

    pilotObj.arrICAO = "KPDX";
    CreateArrivalRunwayDialog();
    click(kArrRwyTagFirstRunway + k28R);
    pilotObj.arrICAO = "KBFI";  // a new destination while the dialog is up
    click(kArrRwyTagConfirm);
    EXPECT_EQ(pilotObj.preferedArrRwyID, 0);
    EXPECT_TRUE(logCount("the runway picked for KPDX does not apply to the arrival airport KBFI") > 0);
}

// ---- preview ------------------------------------------------------------------------------

// The preview's reduced decision for a runway landing east (heading 90) with the route's
// last fix at an angle off the final approach and a distance, per aircraft category:
// 3 last fix, 7 approximation point or pattern, 8 final point, 6 runway end.
TEST_F(ArrivalRunwayDialogTest, PreviewDecisionPerCategory) {
    pilot& f = pilotObj;
    f.RunwayArrival = pilot::runwayInfo();
    std::snprintf(f.RunwayArrival.name, sizeof f.RunwayArrival.name, "09");
    f.RunwayArrival.lat = 47.0f;
    f.RunwayArrival.lon = -122.0f;
    f.RunwayArrival.heading = 90.0f;
    struct Case {
        const char* what;
        int category;
        float offDeg;  // the last fix's angle off the final approach
        float distNm;
        bool vfr, skipApx;
        const char* kinds;
        const char* finalLabel;  // nullptr: no final point
    };
    const Case cases[] = {
        {"MEDIUM aligned 10 nm: straight in", MEDIUM, 0, 10, false, false, "36", nullptr},
        {"MEDIUM aligned 13 nm: final only", MEDIUM, 0, 13, false, false, "386", "ILS (no approx)"},
        {"MEDIUM aligned 0.35 nm: turned round", MEDIUM, 0, 0.35f, false, false, "3786", "ILS"},
        {"HEAVY 10 deg 1.5 nm: turned round", HEAVY, 10, 1.5f, false, false, "3786", "ILS"},
        {"HEAVY aligned 13 nm: straight in", HEAVY, 0, 13, false, false, "36", nullptr},
        {"MEDIUM 35 deg 8 nm: approximation", MEDIUM, 35, 8, false, false, "3786", "ILS"},
        {"LIGHT 35 deg 8 nm: too far for one", LIGHT, 35, 8, false, false, "386", "ILS (no approx)"},
        {"MEDIUM 90 deg 20 nm: approximation", MEDIUM, 90, 20, false, false, "3786", "ILS"},
        {"MEDIUM 90 deg 2 nm: impossible", MEDIUM, 90, 2, false, false, "386", "ILS (no approx)"},
        {"SUPER 28 deg 15 nm: straight in", SUPER, 28, 15, false, false, "36", nullptr},
        {"HEAVY 28 deg 15 nm: aligned enough", HEAVY, 28, 15, false, false, "386", "ILS (no approx)"},
        {"skipApprox", MEDIUM, 90, 20, false, true, "386", "ILS (no approx)"},
        {"VFR 90 deg 20 nm: the pattern", MEDIUM, 90, 20, true, false, "377776", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.category = c.category;
        f.vfrFlight = c.vfr;
        skipApprox = c.skipApx;
        f.FlightPlan.clear();
        double lat = 0.0, lon = 0.0;
        ASSERT_TRUE(FlatEarthDestination(47.0, -122.0, 270.0f + c.offDeg, c.distNm, &lat, &lon));
        f.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), "ENTRY", kLegEnroute, 512, 0, 0, 0, 0, 0);
        const std::vector<NavPreviewPoint> points = ArrRwyDialog_PreviewPoints(&f, -1, -1);
        EXPECT_EQ(kinds(points), c.kinds);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front().label, "ENTRY");
        EXPECT_EQ(points.back().label, "RWY 09");
        std::string finalLabel;
        for (const NavPreviewPoint& p : points)
            if (p.kind == 8) finalLabel = p.label;
        EXPECT_EQ(finalLabel, c.finalLabel ? c.finalLabel : "");
    }
    f.vfrFlight = false;
    skipApprox = false;

    // No last fix: the final point without approximation; a slot without a position: nothing.
    f.FlightPlan.clear();
    f.category = MEDIUM;
    EXPECT_EQ(kinds(ArrRwyDialog_PreviewPoints(&f, -1, -1)), "86");
    f.RunwayArrival.lat = 0.0f;
    EXPECT_TRUE(ArrRwyDialog_PreviewPoints(&f, -1, -1).empty());
}

TEST_F(ArrivalRunwayDialogTest, PreviewFollowsThePointerAndTheWheelZoomsOnceARunwayIsChosen) {
    CreateArrivalRunwayDialog();
    EXPECT_FALSE(ArrRwyDialog_OnWheel(&dlg(), 0, 0, 1)) << "no runway chosen yet";
    xpsim::runFrame();
    // Hovering a runway previews it without choosing it.
    const MUI_Element& row = byTag(kArrRwyTagFirstRunway + k10L);
    xpsim::moveMouse(static_cast<int>((row.x0 + row.x1) / 2), static_cast<int>((row.y0 + row.y1) / 2));
    xpsim::runFrames(2);
    std::vector<NavPreviewPoint> points = NavDisplay_PreviewPoints();
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[points.size() - 2].label, "RWY 10L");
    EXPECT_EQ(points.back().label, "RWY 28R");
    EXPECT_EQ(points.front().label, "KRATR") << "the route's last fix";
    EXPECT_EQ(points.front().kind, 3);
    EXPECT_EQ(arrRwySelectedRwy, -1);

    click(kArrRwyTagFirstRunway + k28L);
    navigationTick();
    const MUI_Element& kratr = byTag(kArrRwyTagFirstSTAR + starIndex("KRATR3"));
    xpsim::moveMouse(static_cast<int>((kratr.x0 + kratr.x1) / 2), static_cast<int>((kratr.y0 + kratr.y1) / 2));
    xpsim::runFrames(2);
    points = NavDisplay_PreviewPoints();
    std::vector<std::string> starLabels;
    for (const NavPreviewPoint& p : points)
        if (p.kind == 3) starLabels.push_back(p.label);
    EXPECT_EQ(starLabels, (std::vector<std::string>{"KRATR", "OKARE", "CREAK", "THEID"}));
    EXPECT_EQ(points[points.size() - 2].label, "RWY 28L");

    EXPECT_TRUE(ArrRwyDialog_OnWheel(&dlg(), 0, 0, 1));
    EXPECT_FLOAT_EQ(previewZoom, 1.15f);
    EXPECT_TRUE(ArrRwyDialog_OnWheel(&dlg(), 0, 0, -1));
    EXPECT_FLOAT_EQ(previewZoom, 1.15f * 0.87f);
    for (int i = 0; i < 40; ++i) ArrRwyDialog_OnWheel(&dlg(), 0, 0, 1);
    EXPECT_FLOAT_EQ(previewZoom, 10.0f);

    click(kArrRwyTagPreview);
    EXPECT_FALSE(previewSIDSTAR);
    EXPECT_FALSE(ArrRwyDialog_OnWheel(&dlg(), 0, 0, 1));
    xpsim::runFrame();
    EXPECT_TRUE(NavDisplay_PreviewPoints().empty());
}

// The preview beside the dialog draws KPDX's runways with the chosen end in bold red (its
// label five times over) and the others once in green, the STAR's fixes in white; the
// opposite end, though also an arrival end in the list, stays green.
TEST_F(ArrivalRunwayDialogTest, ThePreviewShowsTheAirportsRunwaysWithTheChosenEndInBold) {
    const auto drawnAs = [](const std::string& text, float red) {
        int n = 0;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text && std::fabs(t.rgb[0] - red) < 0.01f) ++n;
        return n;
    };
    openWithRunway(k28L);
    click(kArrRwyTagFirstSTAR + starIndex("KRATR3"));
    xpsim::moveMouse(5, 5);
    xpsim::runFrame();
    EXPECT_EQ(drawnAs("28L", 1.0f), 5);
    for (const char* other : {"10R", "10L", "28R", "03", "21"}) EXPECT_EQ(drawnAs(other, 0.3f), 1) << other;
    for (const char* fix : {"KRATR", "OKARE", "CREAK", "THEID"}) EXPECT_EQ(drawnAs(fix, 1.0f), 1) << fix;
    EXPECT_EQ(drawnAs("RWY 28L", 1.0f), 0) << "runway ends get no marker label";
}

// The reviewed look of the dialog with its STAR list and the preview beside it. With
// VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST_F(ArrivalRunwayDialogTest, DialogWithPreviewMatchesTheGoldenScreenshot) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/arrival_runway_dialog.png";
    openWithRunway(k28L);
    click(kArrRwyTagFirstSTAR + starIndex("KRATR3"));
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

// ---- an arrival airport larger than a frame's share of its file -----------------------------

using testsupport::HeldAirportReads;

const char* const kPortlandReadOffFrame = "airport KPDX is larger than 4096 bytes: read off the frame";

// A scenery pack's oversized arrival airport is read off the frame: the arrival build the
// navigation asks for opens the Arrival Runway dialog, which waits for the read and opens
// on the frame it lands with the rows a direct read gives; Confirm waits in the same way for
// the arrival's own model, then builds the arrival chosen and gives the landing information;
// the parking assignment keeps that model rather than reading it whole again, until the file
// changes.
TEST_F(ArrivalRunwayDialogTest, AnOversizedArrivalAirportIsReadOffTheFrameForTheDialogAndItsChoice) {
    Parser portland;
    ASSERT_EQ(portland.readAptDat("KPDX", IcaoMap["KPDX"].path, IcaoMap["KPDX"].offset, 0.0f), 1);
    HeldAirportReads reads;
    pilotObj.arrivalAirport = Parser();

    BuildArrivalPath(&pilotObj);
    xpsim::runFrames(3);
    EXPECT_FALSE(dlg().isOpen) << "the dialog waits for the read";
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 1);
    HeldAirportReads::land(reads);
    ASSERT_TRUE(dlg().isOpen);
    EXPECT_EQ(arrRwyRunwayCount, 6);
    EXPECT_STREQ(byTag(kArrRwyTagFirstRunway + k28L).caption, "Runway 28L  (ILS 110.50 / 299\xC2\xB0)");
    EXPECT_TRUE(pilotObj.arrivalAirport.runways.empty()) << "the dialog's rows come from its own model";

    click(kArrRwyTagFirstRunway + k28L);
    navigationTick();
    click(kArrRwyTagConfirm);
    xpsim::runFrames(3);
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 2);
    EXPECT_NE(pilotObj.arrivalState, 2) << "the arrival waits for the read";
    EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 0);
    EXPECT_TRUE(dlg().isOpen);
    HeldAirportReads::land(reads);
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "28L");
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 28L");
    EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, 1);
    EXPECT_FALSE(arrRwyDialogOpen);
    const Parser& read = pilotObj.arrivalAirport;
    EXPECT_EQ(read.runways.size(), portland.runways.size());
    EXPECT_EQ(read.parkings.size(), portland.parkings.size());
    EXPECT_EQ(read.puntiTaxi.size(), portland.puntiTaxi.size());
    EXPECT_EQ(read.towerFrequency, portland.towerFrequency);

    // The parking assignment reads the airport again, but not one read so of a file unchanged.
    pilotObj.finalParkingName.clear();
    AssignArrivalParking(&pilotObj);
    EXPECT_FALSE(AptDat_ReadOrWaitPending());
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 2);
    const std::string path = IcaoMap["KPDX"].path;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    pilotObj.finalParkingName.clear();
    AssignArrivalParking(&pilotObj);
    EXPECT_TRUE(AptDat_ReadOrWaitPending()) << "a changed file is read again";
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 3);
    HeldAirportReads::land(reads);
    EXPECT_FALSE(AptDat_ReadOrWaitPending());
    EXPECT_EQ(pilotObj.arrivalAirport.parkings.size(), portland.parkings.size());
}

// Portland read whole, as the arrival's model is compared against.
Parser readPortland() {
    Parser portland;
    EXPECT_EQ(portland.readAptDat("KPDX", IcaoMap["KPDX"].path, IcaoMap["KPDX"].offset, 0.0f), 1);
    EXPECT_GT(portland.approachFrequency, 0.0);
    EXPECT_NE(portland.approachFrequency, portland.towerFrequency) << "Portland has an approach of its own";
    return portland;
}

// En route to Portland, no arrival model yet: the set-up as the destination nears and the
// Center's hand-off are asked, and both wait for one read of the airport.
void askSetUpAndHandOff(pilot& f) {
    f.arrivalAirport = Parser();
    f.RunwayArrival = pilot::runwayInfo();
    f.flightPhase = FlightPhase::Enroute;
    f.frequenzaObiettivoHandoffOnly = 0.0;
    f.distanzaDestinazioneLinear = 85.0f;
    NaviCheck_ApproachSequence(&f);
    EXPECT_EQ(f.RunwayArrival.id, 0);
    EXPECT_TRUE(f.arrivalAirport.runways.empty());
    f.distanzaDestinazioneLinear = 30.0f;
    HandOverCenter(&f);
    xpsim::runFrames(2);
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 0.0) << "the hand-off waits for the read";
}

// The arrival's set-up as the destination nears and the Center's hand-off to the arrival's
// approach wait for one read of an oversized arrival airport; the hand-off is given on the
// frame it lands, and the set-up picks the runway on the next check.
TEST_F(ArrivalRunwayDialogTest, TheArrivalSetUpAndTheHandOffWaitForAnOversizedArrivalAirport) {
    const Parser portland = readPortland();
    HeldAirportReads reads;
    pilot& f = pilotObj;
    askSetUpAndHandOff(f);
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 1) << "one read for both";

    HeldAirportReads::land(reads);
    EXPECT_EQ(f.arrivalAirport.runways.size(), portland.runways.size());
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, portland.approachFrequency) << "handed to Portland's approach";
    f.distanzaDestinazioneLinear = 85.0f;
    NaviCheck_ApproachSequence(&f);
    EXPECT_NE(f.RunwayArrival.id, 0);
    EXPECT_EQ(logCount(kPortlandReadOffFrame), 1);
}

// The plugin disabled while the read is under way stops it (the held worker honours the
// stop) and drops its result; enabled again, the same read is handed over anew and the
// flows still waiting go on when it lands: the hand-off reaches Portland's approach.
TEST_F(ArrivalRunwayDialogTest, AnArrivalReadStoppedByADisableIsReadAgainAfterTheEnable) {
    const Parser portland = readPortland();
    HeldAirportReads reads;
    pilot& f = pilotObj;
    askSetUpAndHandOff(f);

    XPluginDisable();
    EXPECT_EQ(AptDat_OffFrameReads(), 0u) << "the stop ended the held read";
    EXPECT_EQ(logCount("did not stop within"), 0) << "the held read honoured the stop";
    XPluginEnable();
    EXPECT_TRUE(AptDat_ReadOrWaitPending());
    EXPECT_EQ(AptDat_OffFrameReads(), 1u) << "handed over again";
    xpsim::runFrames(2);
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 0.0) << "nothing runs on the model never read";
    EXPECT_TRUE(f.arrivalAirport.runways.empty());

    HeldAirportReads::land(reads);
    EXPECT_FALSE(AptDat_ReadOrWaitPending());
    EXPECT_EQ(f.arrivalAirport.runways.size(), portland.runways.size());
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, portland.approachFrequency) << "handed to Portland's approach";
    f.distanzaDestinazioneLinear = 85.0f;
    NaviCheck_ApproachSequence(&f);
    EXPECT_NE(f.RunwayArrival.id, 0);
}

// Stopped at Seattle-Tacoma after a take-off, Portland still the arrival: the navigation
// check takes the field landed at as the arrival. Larger than a frame's share of its file,
// it is read off the frame, and the arrival changes on the frame the read lands; the
// parking assignment that follows keeps that model.
TEST_F(ArrivalRunwayDialogTest, AFieldLandedAtInsteadIsReadOffTheFrameWhenOversized) {
    Parser seattle;
    ASSERT_EQ(seattle.readAptDat("KSEA", IcaoMap["KSEA"].path, IcaoMap["KSEA"].offset, 0.0f), 1);
    HeldAirportReads reads;
    pilot& f = pilotObj;
    stoppedAwayFromPortland();
    ASSERT_EQ(f.onGround, 1);
    EXPECT_EQ(logCount("airport KSEA is larger than 4096 bytes: read off the frame"), 1);
    EXPECT_EQ(f.arrICAO, "KPDX") << "the arrival waits for the read";
    EXPECT_EQ(logCount("Departure airport KSEA: larger than 4096 bytes of its file"), 1)
        << "the look read no more of it than a frame's share";

    HeldAirportReads::land(reads);
    EXPECT_EQ(f.arrICAO, "KSEA");
    EXPECT_EQ(f.arrivalAirport.runways.size(), seattle.runways.size());
    EXPECT_EQ(f.arrivalAirport.puntiTaxi.size(), seattle.puntiTaxi.size());
    EXPECT_NE(f.RunwayArrival.name[0], '\0') << "the runway rolled on";
    EXPECT_FALSE(AptDat_ReadOrWaitPending()) << "the parking assignment keeps the model read";
    EXPECT_EQ(logCount("airport KSEA is larger than 4096 bytes: read off the frame"), 1);
}

// Stopped beside Seattle-Tacoma, on none of its surfaces: the look for a landing elsewhere
// reads no more of the oversized field than a frame's share, and its model, read off the
// frame, tells that the aircraft did not land there; Portland stays the arrival. The look
// once read the whole field on the frame.
TEST_F(ArrivalRunwayDialogTest, AnOversizedFieldStoppedBesideIsToldByItsModelReadOffTheFrame) {
    const double lat = 47.4300, lon = -122.2900;
    const auto seattle = IcaoMap.find("KSEA");
    ASSERT_NE(seattle, IcaoMap.end());
    ASSERT_EQ(VK::AirportGround::StandsAt(seattle->second.path, seattle->second.offset, lat, lon, 0),
              VK::AirportGround::Ground::None)
        << "a place on none of the field's surfaces";
    HeldAirportReads reads;
    pilot& f = pilotObj;
    xpsim::placeAircraft(lat, lon, 45.4, 0, true);
    xpsim::runFrames(2);
    stoppedAwayFromPortland();
    ASSERT_EQ(f.onGround, 1);
    EXPECT_EQ(logCount("Departure airport KSEA: larger than 4096 bytes of its file"), 1);
    EXPECT_EQ(logCount("airport KSEA is larger than 4096 bytes: read off the frame"), 1);

    HeldAirportReads::land(reads);
    EXPECT_EQ(f.arrICAO, "KPDX");
    EXPECT_EQ(logCount("Stopped near KSEA, on none of its parking positions, runways or taxi routes"), 1);

    // Still stopped there, the look runs again every 10 s: the field's size is told once a
    // flight.
    xpsim::runSeconds(25.0);
    EXPECT_EQ(f.arrICAO, "KPDX");
    EXPECT_EQ(logCount("Departure airport KSEA: larger than 4096 bytes of its file"), 1);
    EXPECT_GE(logCount("Stopped near KSEA, on none of its parking positions, runways or taxi routes"), 2)
        << "the look itself goes on";
}

// A scenery pack of four small fields a few kilometres apart, each but the nearest larger
// than 1,024 bytes of its file: beside the heliport, a look with a frame's share of 1,024
// bytes reads the heliport, then the next two fields until its bytes run out, and leaves the
// farthest one unread.
void addFourFieldsPack(xpsim::Options& o) {
    std::string rows = "I\n1100 Version\n\n17 30 0 0 ZNA0 Four Fields Heliport\n"
                       "102 H1 10.00000000 10.00000000 0.00 20.00 20.00 1 0 0 0.25 0\n";
    for (int field = 1; field <= 3; ++field) {
        const double lon = 10.0 + 0.025 * field;
        char line[256];
        std::snprintf(line, sizeof line,
                      "\n1 30 0 0 ZNA%d Four Fields %d\n100 30.00 1 0 0.25 0 2 1 09 10.00000000 %.8f 0 0 2 0 0 0 "
                      "27 10.00000000 %.8f 0 0 2 0 0 0\n1200\n",
                      field, field, lon - 0.004, lon + 0.004);
        rows += line;
        for (int node = 0; node < 30; ++node) {
            std::snprintf(line, sizeof line, "1201 %.8f %.8f both %d n%d\n", 10.001, lon - 0.003 + 0.0002 * node, node,
                          node);
            rows += line;
        }
    }
    rows += "\n99\n";
    testsupport::writeFile(o.simRoot + "/Custom Scenery/Four Fields/Earth nav data", "apt.dat", rows);
}

// Stopped beside a small heliport with larger airports around it: the look for a landing
// elsewhere runs every 10 s, and tells once a flight what it could not read (the next flight
// tells it again): downtown Seattle's heliport with Boeing Field, some 9 km off, larger than
// what is left to the look; a heliport with three fields around, the farthest left when the
// look's bytes run out.
TEST_F(ArrivalRunwayDialogTest, WhatTheLookCouldNotReadIsToldOnceAFlight) {
    const struct {
        long long share;
        double lat, lon;
        bool fourFields;
        const char* told;
    } cases[] = {
        {4096, 47.6080, -122.3360, false, "Departure airport KBFI: larger than the bytes of its file left to this look"},
        {1024, 10.0000, 10.0080, true,
         "bytes of airport files read for this look; ZNA3 and the airports beyond it are not looked at"},
    };
    pilot& f = pilotObj;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        if (c.fourFields) start(addFourFieldsPack);
        HeldAirportReads reads(c.share);
        for (int flight = 1; flight <= 2; ++flight) {
            SCOPED_TRACE(flight);
            if (flight == 2) System_ResetPlugin();
            xpsim::placeAircraft(c.lat, c.lon, 50.0, 0, true);  // beside the heliport, not on it
            xpsim::runFrames(3);
            stoppedAwayFromPortland();
            ASSERT_EQ(f.onGround, 1);
            EXPECT_EQ(logCount(c.told), flight);
            xpsim::runSeconds(25.0);
            EXPECT_EQ(logCount(c.told), flight) << "told once a flight, though the look runs on";
        }
    }
}

// A look for a landing elsewhere that found nothing, then the plugin's reset: the next
// flight, stopped at Seattle-Tacoma a few seconds later, is looked at at once, not when the
// last flight's 10 s are over.
TEST_F(ArrivalRunwayDialogTest, TheLookForALandingElsewhereStartsOverWithTheNextFlight) {
    pilot& f = pilotObj;
    xpsim::placeAircraft(47.4300, -122.2900, 45.4, 0, true);  // beside the field, on none of its surfaces
    xpsim::runFrames(2);
    stoppedAwayFromPortland();
    ASSERT_EQ(f.onGround, 1);
    EXPECT_EQ(f.arrICAO, "KPDX") << "landed nowhere";

    System_ResetPlugin();
    xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
    xpsim::runFrames(3);  // the next flight's set-up
    ASSERT_TRUE(alreadyChecked);
    f.arrICAO = "KPDX";
    isFPFiled = f.isFPFiled = 1;
    f.flightPhase = FlightPhase::Enroute;
    f.orarioDiDecollo = 1.0f;
    f.LatDestino = 45.5887f;
    f.LonDestino = -122.5975f;
    navigationTick();
    EXPECT_EQ(f.arrICAO, "KSEA");
}

// ---- the Choose runway window -------------------------------------------------------------------

TEST_F(ArrivalRunwayDialogTest, ChooseRunwayChangesTheDepartureRunwayAndItsSids) {
    lookForSID = 1;
    manualChooseSID = 0;
    CreateChooseRunwayControl(&pilotObj, 1);
    xpsim::runFrame();
    ASSERT_TRUE(muiChooseRunwayWin.isOpen);
    EXPECT_TRUE(RunwayDialogs_ChooseRunwayShown());
    EXPECT_STREQ(muiChooseRunwayWin.title, "Choose runway");
    EXPECT_EQ(pilotObj.isRadioBusy, 1);
    EXPECT_EQ(pilotObj.isIFRCleared, 1);
    EXPECT_STREQ(byTag(kChooseRunwayTagFirstRunway + 1, muiChooseRunwayWin).caption, "Runway 34R");

    click(kChooseRunwayTagFirstRunway + 1, muiChooseRunwayWin);
    EXPECT_EQ(pilotObj.preferedDepRwyID, 2);
    EXPECT_STREQ(pilotObj.departureRunway, "34R");
    EXPECT_GT(pilotObj.numeroDiSidTrovate, 0) << "its SIDs searched";
    EXPECT_TRUE(pilotObj.sidFiled);
    EXPECT_FALSE(muiChooseRunwayWin.isOpen);
    xpsim::runFrame();
    EXPECT_FALSE(RunwayDialogs_ChooseRunwayShown());

    // The close box gives the automatic runway.
    CreateChooseRunwayControl(&pilotObj, 1);
    xpsim::runFrame();
    XPLMSetWindowIsVisible(muiChooseRunwayWin.windowId, 0);
    xpsim::runSeconds(0.5);
    EXPECT_FALSE(muiChooseRunwayWin.isOpen);
    EXPECT_EQ(pilotObj.preferedDepRwyID, 0);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

TEST_F(ArrivalRunwayDialogTest, ChooseRunwayAfterTheLandingInformationStartsFromTheBackupPlan) {
    backupFlightPlan(&pilotObj, false, false);
    const std::size_t route = pilotObj.FlightPlan.size();
    manualRunwaySelection = false;
    BuildArrivalPath(&pilotObj, true);
    ASSERT_GT(pilotObj.FlightPlan.size(), route);
    pilotObj.informazioniDiAtterraggioComunicate = 1;

    CreateChooseRunwayControl(&pilotObj, 0);
    ASSERT_EQ(byTag(kChooseRunwayTagFirstRunway + k28R, muiChooseRunwayWin).caption, std::string("Runway 28R"));
    click(kChooseRunwayTagFirstRunway + k28R, muiChooseRunwayWin);
    EXPECT_EQ(pilotObj.preferedArrRwyID, k28R + 1);
    EXPECT_EQ(pilotObj.FlightPlan.back().name, "Runway 28R") << "rebuilt from the route, not piled on";
    EXPECT_EQ(std::count_if(pilotObj.FlightPlan.begin(), pilotObj.FlightPlan.end(),
                            [](const pilot::flightPlanLoc& e) { return e.order == kLegRunway; }),
              1);
    EXPECT_EQ(pilotObj.arrivalState, 2);
    EXPECT_STREQ(pilotObj.RunwayArrival.name, "28R");
}

}  // namespace

}  // namespace file_ArrivalRunwayDialogTest
