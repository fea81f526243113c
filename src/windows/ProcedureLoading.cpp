// The runway dialogs' procedure searches, served on the navigation run after the click, and
// the per-runway cache of their results.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "base/FilingState.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanWindows.h"
#include "flightplan/SidFiling.h"
#include "ui/Theme.h"
#include "windows/InfoWindows.h"
#include "windows/RunwayDialogs.h"

// One-shot requests, separate from the runway dialogs' own pending flags.
// DialogMgr_ProcessDeferredLoading clears each one before it runs the search, so one request gives
// one search, and these searches neither read nor fill the per-runway cache.
bool pendingSIDSearch = false;
bool pendingSTARSearch = false;

namespace {

// The SIDs of one runway as the search left them in the flight object.
struct CachedSIDResults {
    std::vector<pilot::sid> sids;
    std::vector<pilot::sidFix> sidFixes;
    // The count the search reported, kept beside the list because the two need not agree;
    // RwyDialog_FillProcedureRows uses the smaller.
    int count = 0;
};

// Keyed by airport and runway designator: a row index alone would name a runway of another
// airport once a new flight is filed elsewhere, and serve the old airport's SIDs.
using RunwayKey = std::pair<std::string, std::string>;

// Built on first use and kept for the whole run; entries leave only through
// DialogMgr_InvalidateRwyCache.
std::map<RunwayKey, CachedSIDResults>& sidCache() {
    static std::map<RunwayKey, CachedSIDResults> cache;
    return cache;
}

// The STARs of one arrival runway (the lists share the SID layout), keyed the same way.
using CachedSTARResults = CachedSIDResults;

std::map<RunwayKey, CachedSTARResults>& starCache() {
    static std::map<RunwayKey, CachedSTARResults> cache;
    return cache;
}

const float kGrey[3] = {0.75f, 0.75f, 0.75f};

// The highest altitude restriction (flight levels) among the fixes of the named procedure.
int highestRestriction(const std::vector<pilot::sidFix>& fixes, const std::string& name) {
    // 0 doubles as "no restriction": the caller skips its cruise level check on it, and an unknown
    // name gives the same result.
    int highest = 0;
    for (const pilot::sidFix& f : fixes)
        if (f.procText1 == name) highest = std::max(highest, f.rest);
    return highest;
}

// Puts the pending runway's SIDs into the flight object, from the cache or by a search, then
// rebuilds the dialog's rows from the flight object. Both ways leave the same three fields set, so
// the code after the branch need not know which one ran.
void serveDepartureRequest(pilot* flight) {
    depRwyPendingSearch = false;
    const int row = depRwySelectedRwy;
    const RunwayKey key(flight->depICAO, depRwyPendingRunway);
    auto hit = sidCache().find(key);
    if (hit != sidCache().end()) {
        // Copies, so later changes to the flight's lists do not reach the cached entry.
        flight->sids = hit->second.sids;
        flight->sidFixes = hit->second.sidFixes;
        flight->numeroDiSidTrovate = static_cast<int16_t>(hit->second.count);
    } else {
        // Emptied before the search, so that a runway with an empty designator, which is not
        // searched, shows no SIDs instead of those of the runway before it.
        flight->sids.clear();
        flight->sidFixes.clear();
        flight->numeroDiSidTrovate = 0;
        if (depRwyPendingRunway[0] != '\0') searchSID11(flight->depICAO, depRwyPendingRunway, flight, true);
        // An empty result is stored too: a runway without SIDs is searched once, then answered
        // from the cache until it is invalidated.
        sidCache()[key] = CachedSIDResults{flight->sids, flight->sidFixes, flight->numeroDiSidTrovate};
    }
    depRwyCachedRwyIdx = row;
    RwyDialog_FillProcedureRows(&muiDepRunwayWin, depRwySection, true, depRwyPendingRunway, flight->sids,
                                flight->sidFixes, flight->numeroDiSidTrovate, &depRwyExpandSID, depRwyNoSID,
                                &depRwySelectedSID, flight->plannedFL);
}

// The arrival twin of serveDepartureRequest. The designator comes from the selected row rather
// than from a pending name, and one local copy serves as cache key, search argument and label
// text.
void serveArrivalRequest(pilot* flight) {
    arrRwyPendingSearch = false;
    const int row = arrRwySelectedRwy;
    char designator[32];
    std::snprintf(designator, sizeof designator, "%s", ArrRwyDialog_RunwayDesignator(row));
    const RunwayKey key(flight->arrICAO, designator);
    auto hit = starCache().find(key);
    if (hit != starCache().end()) {
        flight->stars = hit->second.sids;
        flight->starFixes = hit->second.sidFixes;
        flight->numeroDiStarTrovate = static_cast<int16_t>(hit->second.count);
    } else {
        flight->stars.clear();
        flight->starFixes.clear();
        flight->numeroDiStarTrovate = 0;
        if (designator[0] != '\0') searchSTAR11(flight->arrICAO, designator, flight, true);
        starCache()[key] = CachedSTARResults{flight->stars, flight->starFixes, flight->numeroDiStarTrovate};
    }
    arrRwyCachedRwyIdx = row;
    RwyDialog_FillProcedureRows(&muiArrRunwayWin, arrRwySection, false, designator, flight->stars, flight->starFixes,
                                flight->numeroDiStarTrovate, &arrRwyExpandSTAR, arrRwyNoSTAR, &arrRwySelectedSTAR,
                                flight->plannedFL);
}

}  // namespace

void RwyDialog_FillProcedureRows(MUI_Window* w, const RwyDialogProcedureSection& s, bool isSID, const char* designator,
                                 const std::vector<pilot::sid>& procedures, const std::vector<pilot::sidFix>& fixes,
                                 int count, bool* expand, bool dontUse, int* selected, int plannedFL) {
    const char* word = isSID ? "SID" : "STAR";
    char text[96];
    *selected = -1;
    // Bounds every index into procedures below, even if the count is larger than the list; a
    // negative count falls into the empty case.
    const int n = std::min(count, static_cast<int>(procedures.size()));
    if (n <= 0) {
        *expand = false;
        MUI_SetCheckboxState(w, s.choose, 0);
        MUI_SetElementEnabled(w, s.choose, 0);
        MUI_SetElementEnabled(w, s.dontUse, 0);
        MUI_SetElementVisible(w, s.choose, 1);
        MUI_SetElementVisible(w, s.dontUse, 1);
        // Without a designator the longer text would end in a bare "for Runway".
        if (!isSID && designator[0] == '\0')
            std::snprintf(text, sizeof text, "No STAR available");
        else
            std::snprintf(text, sizeof text, "No %s available for Runway %s", word, designator);
        MUI_SetLabel(w, s.status, text);
        MUI_SetElementHighlighted(w, s.status, 1);
        MUI_SetElementVisible(w, s.status, 1);
        MUI_SetElementVisible(w, s.separator, 0);
        MUI_SetElementVisible(w, s.automatic, 0);
        for (int row : s.rows) MUI_SetElementVisible(w, row, 0);
        w->gridColumns = 1;
        // Having no procedure does not block the dialog: the runway can still be confirmed.
        MUI_SetElementEnabled(w, s.confirm, 1);
        RwyDialog_FitWindow(w);
        return;
    }

    const int shown = std::min(n, kRwyDialogProcedureRows);
    // One column per procedure up to four, then the rows wrap. With 6 shown, there are 4 columns
    // and k = 5 lands in column 5 % 4 = 1.
    const int columns = std::min(shown, 4);
    // Governs visibility only; labels, colours and tooltips are filled in even while the rows are
    // hidden.
    const bool rowsShown = *expand && !dontUse;
    if (!dontUse) {
        MUI_SetElementEnabled(w, s.choose, 1);
        MUI_SetElementEnabled(w, s.dontUse, 1);
    }
    char separator[64];
    std::snprintf(separator, sizeof separator, "%ss for Runway %s", word, designator);
    MUI_SetLabel(w, s.separator, separator);
    w->gridColumns = columns;
    for (int k = 0; k < kRwyDialogProcedureRows; ++k) {
        const int row = s.rows[k];
        if (k >= shown) {
            MUI_SetElementVisible(w, row, 0);
            MUI_SetElementGridCol(w, row, 0);
            continue;
        }
        const pilot::sid& p = procedures[static_cast<size_t>(k)];
        MUI_SetLabel(w, row, p.name.c_str());
        MUI_SetElementVisible(w, row, rowsShown ? 1 : 0);
        MUI_SetCheckboxState(w, row, 0);
        MUI_SetElementHighlighted(w, row, p.routeMatch ? 1 : 0);
        MUI_SetElementGridCol(w, row, k % columns);
        const int highest = highestRestriction(fixes, p.name);
        // A planned level of 0 or less skips the check. With a highest restriction of 240, FL200
        // marks the row, while FL240 does not, as the comparison is strict.
        if (highest != 0 && plannedFL > 0 && plannedFL < highest) {
            if (p.routeMatch)
                MUI_SetElementColor(w, row, themeAccent[0] * 0.85f, themeAccent[1] * 0.85f, themeAccent[2] * 0.85f);
            else
                MUI_SetElementColor(w, row, kGrey[0], kGrey[1], kGrey[2]);
            // Must follow the routeMatch highlight set above, which it overrides; a matching
            // procedure is then told apart only by its dimmed accent colour.
            MUI_SetElementHighlighted(w, row, 0);
            std::snprintf(text, sizeof text, "%s restriction FL%d exceeds cruise altitude FL%d", word, highest,
                          plannedFL);
            MUI_SetTooltip(w, row, text);
        } else {
            // The same row elements serve every runway, so the colour and tooltip left by an
            // earlier restriction have to be cleared.
            MUI_SetElementColor(w, row, 0.0f, 0.0f, 0.0f);
            MUI_SetTooltip(w, row, "");
        }
    }
    MUI_SetElementVisible(w, s.status, 0);
    MUI_SetElementVisible(w, s.automatic, rowsShown ? 1 : 0);
    // Agrees with *selected = -1 and the unchecked rows: after each refill the automatic choice is
    // the one in force.
    MUI_SetCheckboxState(w, s.automatic, 1);
    MUI_SetElementHighlighted(w, s.automatic, 0);
    MUI_SetElementVisible(w, s.separator, rowsShown ? 1 : 0);
    MUI_SetElementEnabled(w, s.confirm, 1);
    // Comes last, once the visible rows and the column count are settled.
    RwyDialog_FitWindow(w);
}

// Serves whatever is pending, dialogs first. A dialog request whose window is closed stays
// pending. The two plain searches run afterwards on the same flight object, so their results are
// the ones left in it.
void DialogMgr_ProcessDeferredLoading(pilot* flight) {
    if (!flight) return;
    if (depRwyPendingSearch && muiDepRunwayWin.isOpen) serveDepartureRequest(flight);
    if (arrRwyPendingSearch && muiArrRunwayWin.isOpen) serveArrivalRequest(flight);
    if (pendingSIDSearch) {
        pendingSIDSearch = false;
        searchSID11(flight->depICAO, flight->departureRunway, flight, false);
        HideLoadingDialog();
        // SIDs found are filed at once unless manualChooseSID is set, in which case sidSelezionata
        // is not touched here. Finding none sets sidSelezionata, so the choice counts as settled.
        if (flight->numeroDiSidTrovate > 0 && manualChooseSID == 0) fileSID11(flight);
        if (flight->numeroDiSidTrovate == 0) flight->sidSelezionata = true;
    }
    if (pendingSTARSearch) {
        pendingSTARSearch = false;
        searchSTAR11(flight->arrICAO, flight->RunwayArrival.name, flight, false);
        HideLoadingDialog();
    }
}

// Drops the cached lists of both directions and the record of which row was last served, so the
// next request for any runway searches again.
void DialogMgr_InvalidateRwyCache() {
    depRwyCachedRwyIdx = -2;
    arrRwyCachedRwyIdx = -2;
    sidCache().clear();
    starCache().clear();
    // The open flag is reset only when its window is really closed; a dialog still on screen keeps
    // it.
    if (!muiDepRunwayWin.isOpen) depRwyDialogOpen = false;
    if (!muiArrRunwayWin.isOpen) arrRwyDialogOpen = false;
}
