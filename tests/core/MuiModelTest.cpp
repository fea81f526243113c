// The toolkit's window record and element API, without a simulator window.
#include <gtest/gtest.h>

#include "ui/MuiWindow.h"

#include <cstring>
#include <string>

namespace file_MuiModelTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// One record serves the whole file. The tests start by running MUI_InitWindow on it, mostly
// through fresh(), because elements and flags would otherwise carry over from the test before; a
// new test has to do the same.
MUI_Window win;

void fresh(MUI_LayoutMode layout = MUI_LAYOUT_SINGLE) { MUI_InitWindow(&win, "Test", 400, layout); }

}  // namespace

TEST(MuiModel, InitWindowSetsTheDefaultsAndAddsBuildElements) {
    // The made-up handle belongs to no window and no simulator runs here, so MUI_InitWindow must
    // overwrite it without trying to close anything.
    win.windowId = reinterpret_cast<XPLMWindowID>(1);  // left over from an earlier use
    win.isOpen = 1;
    win.useSaved = 1;
    MUI_InitWindow(&win, "Options", 1430, MUI_LAYOUT_GRID3);
    EXPECT_EQ(win.windowId, nullptr);
    EXPECT_EQ(win.isOpen, 0);
    EXPECT_EQ(win.useSaved, 0);
    EXPECT_STREQ(win.title, "Options");
    EXPECT_EQ(win.width, 1430);
    EXPECT_EQ(win.layout, MUI_LAYOUT_GRID3);
    // Kept in the same order as want, since a failure names just the position: metric 4 is
    // padBottom, expected 18. The last three are element indices, where -1 means none.
    const int metrics[] = {win.gridColumns, win.padLeft,      win.padTop,     win.padRight,     win.padBottom,
                           win.rowHeight,   win.col0LabelEnd, win.col0FieldX, win.col1X,        win.col1FieldX,
                           win.col2X,       win.col2FieldX,   win.focusIndex, win.pointerIndex, win.statusLabelIndex};
    const int want[] = {1, 18, 12, 18, 18, 25, 300, 310, 500, 810, 1010, 1300, -1, -1, -1};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(metrics[i], want[i]) << "metric " << i;

    const float red[3] = {1, 0, 0};
    // An adder returns the index of its new element, so the results 0 to 7 also prove that
    // elements are appended in call order. The checks on e[...] below rely on those indices.
    EXPECT_EQ(MUI_AddLabel(&win, "Callsign", 0, red), 0);
    EXPECT_EQ(MUI_AddButton(&win, "OK", 42, 1), 1);
    EXPECT_EQ(MUI_AddCheckbox(&win, "Autostart", 1, 7, 2), 2);
    EXPECT_EQ(MUI_AddTextField(&win, "ICAO", "KSEA", 9, 0, 1), 3);
    EXPECT_EQ(MUI_AddTextField(&win, nullptr, nullptr, 10, 0, 0), 4);
    EXPECT_EQ(MUI_AddTextArea(&win, "Route", "DCT", 11, 0), 5);
    EXPECT_EQ(MUI_AddSeparator(&win, nullptr, 0), 6);
    EXPECT_EQ(MUI_AddSpacer(&win, 0), 7);
    EXPECT_EQ(win.elementCount, 8);

    const MUI_Element* e = win.elements;
    EXPECT_EQ(e[0].kind, MUI_LABEL);
    EXPECT_EQ(e[0].r, 1.0f);
    EXPECT_EQ(e[0].g, 0.0f);
    EXPECT_EQ(e[0].tag, 0);
    EXPECT_EQ(e[1].kind, MUI_BUTTON);
    EXPECT_EQ(e[1].tag, 42);
    EXPECT_EQ(e[1].column, 1);
    EXPECT_EQ(e[1].g, 1.0f) << "white unless given";
    EXPECT_EQ(e[2].checked, 1);
    // The caret starts behind the initial text: 4 for KSEA here, 3 for DCT below.
    EXPECT_EQ(e[3].caret, 4);
    EXPECT_EQ(e[3].masked, 1);
    EXPECT_STREQ(e[4].text, "");
    EXPECT_EQ(e[4].caret, 0) << "a null initial text gives an empty field";
    EXPECT_EQ(e[5].kind, MUI_TEXTAREA);
    EXPECT_EQ(e[5].caret, 3);
    for (int i = 0; i < win.elementCount; ++i) {
        EXPECT_EQ(e[i].visible, 1);
        EXPECT_EQ(e[i].enabled, 1);
        EXPECT_EQ(e[i].focused, 0);
        // No selection is written as -1, because 0 is a real position in the text.
        EXPECT_EQ(e[i].selStart, -1);
        EXPECT_EQ(e[i].selEnd, -1);
    }
}

TEST(MuiModel, AFullWindowAndOverlongTextsAreCutSilently) {
    fresh();
    // ASSERT stops at the first wrong index, since the rest of the test needs the window exactly
    // full.
    for (int i = 0; i < kMuiMaxElements; ++i) ASSERT_EQ(MUI_AddButton(&win, "b", i + 1, 0), i);
    EXPECT_EQ(MUI_AddButton(&win, "one too many", 999, 0), -1);
    EXPECT_EQ(MUI_AddLabel(&win, "x", 0, nullptr), -1);
    EXPECT_EQ(win.elementCount, kMuiMaxElements);

    const std::string longText(5000, 'a');
    MUI_SetLabel(&win, 0, longText.c_str());
    // 4095 of the 5000 characters remain, as the terminator takes the last of 4096 places; a
    // tooltip has 256 and keeps 255.
    EXPECT_EQ(std::strlen(win.elements[0].caption), 4095u);
    MUI_SetTooltip(&win, 0, longText.c_str());
    EXPECT_EQ(std::strlen(win.elements[0].tooltip), 255u);
    // Element 1 is a button, yet the setter stores the text and puts the caret at its cut end: it
    // goes by index, not by kind.
    MUI_SetTextFieldValue(&win, 1, longText.c_str());
    EXPECT_EQ(std::strlen(win.elements[1].text), 4095u);
    EXPECT_EQ(win.elements[1].caret, 4095);
    MUI_InitWindow(&win, longText.c_str(), 10, MUI_LAYOUT_SINGLE);
    EXPECT_EQ(std::strlen(win.title), 4095u);
}

TEST(MuiModel, SettersIgnoreBadIndicesAndGettersAnswerSafely) {
    fresh();
    const int field = MUI_AddTextField(&win, "Name", "abc", 1, 0, 0);
    const int box = MUI_AddCheckbox(&win, "Box", 1, 2, 0);
    // One index below the range, one equal to the element count (the two elements are 0 and 1) and
    // one far beyond it.
    for (int bad : {-1, 2, 500}) {
        MUI_SetLabel(&win, bad, "x");
        MUI_SetElementVisible(&win, bad, 0);
        MUI_SetCheckboxState(&win, bad, 0);
        MUI_SetTextFieldValue(&win, bad, "x");
        EXPECT_EQ(MUI_GetCheckboxState(&win, bad), 0);
        const char* value = MUI_GetTextFieldValue(&win, bad);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, "");
    }
    EXPECT_STREQ(MUI_GetTextFieldValue(nullptr, 0), "");
    MUI_SetIndent(nullptr, 0, 3);
    // Both elements still hold their first values, so the calls with bad indices changed no
    // neighbour.
    EXPECT_STREQ(MUI_GetTextFieldValue(&win, field), "abc");
    EXPECT_EQ(MUI_GetCheckboxState(&win, box), 1);
    EXPECT_EQ(win.elements[field].visible, 1);

    MUI_SetIndent(&win, field, -5);
    EXPECT_EQ(win.elements[field].indent, 0);
    MUI_SetIndent(&win, field, 3);
    EXPECT_EQ(win.elements[field].indent, 3);
    // Set by hand, as Ctrl+A would do it. Replacing the text moves the caret to the new end but
    // keeps this range, so code that uses a selection must first cut it to the current text.
    win.elements[field].selStart = 0;
    win.elements[field].selEnd = 2;
    MUI_SetTextFieldValue(&win, field, "hello");
    EXPECT_EQ(win.elements[field].caret, 5);
    EXPECT_EQ(win.elements[field].selEnd, 2) << "the selection is left as it is";
    MUI_SetElementInline(&win, box);
    MUI_SetElementRightAlign(&win, box);
    MUI_SetElementGridCol(&win, box, 2);
    EXPECT_EQ(win.elements[box].isInline, 1);
    EXPECT_EQ(win.elements[box].rightAlign, 1);
    EXPECT_EQ(win.elements[box].gridCol, 2);
}

TEST(MuiModel, HighlightAndDefaultFollowTheTag) {
    fresh();
    const int label = MUI_AddLabel(&win, "l", 0, nullptr);
    const int a = MUI_AddButton(&win, "a", 10, 0);
    const int b = MUI_AddButton(&win, "b", 20, 0);
    // Marked by hand to show that choosing a tag also clears the marks on elements that don't
    // match.
    win.elements[label].highlighted = 1;
    MUI_SetHighlightByTag(&win, 20);
    EXPECT_EQ(win.elements[label].highlighted, 0);
    EXPECT_EQ(win.elements[a].highlighted, 0);
    EXPECT_EQ(win.elements[b].highlighted, 1);
    // Tag 0 clears everything. The label's own tag is 0 too, so 0 must not be taken as a match.
    MUI_SetHighlightByTag(&win, 0);
    for (int i = 0; i < win.elementCount; ++i) EXPECT_EQ(win.elements[i].highlighted, 0);
    MUI_SetDefaultByTag(&win, 10);
    EXPECT_EQ(win.elements[a].isDefault, 1);
    EXPECT_EQ(win.elements[b].isDefault, 0);
    MUI_SetHighlightByTag(nullptr, 1);
    MUI_SetDefaultByTag(nullptr, 1);
}

TEST(MuiModel, CycleDefaultWalksTaggedButtonsAndWraps) {
    struct Case {
        const char* name;
        std::vector<int> tags;  // buttons in order
        int defaultTag;         // 0: none marked
        // The tag that MUI_CycleDefault returns, or -1 when there is no other tagged button to go
        // to.
        int expected;
    };
    const Case cases[] = {
        {"default on the last wraps to the first", {10, 20, 30}, 30, 10},
        {"no default picks the first", {10, 20, 30}, 0, 10},
        {"moves to the next", {10, 20, 30}, 10, 20},
        {"untagged buttons do not count", {0, 10, 0, 20}, 20, 10},
        {"a single tagged button cannot cycle", {0, 10}, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        MUI_AddLabel(&win, "not a button", 0, nullptr);
        // In the untagged case the buttons are 0, 10, 0, 20 with 20 as default: the walk wraps,
        // passes over the first 0 and stops at 10.
        for (int tag : c.tags) MUI_AddButton(&win, "b", tag, 0);
        MUI_SetDefaultByTag(&win, c.defaultTag);
        EXPECT_EQ(MUI_CycleDefault(&win), c.expected);
        int marked = 0;
        for (int i = 0; i < win.elementCount; ++i)
            if (win.elements[i].isDefault) {
                ++marked;
                EXPECT_EQ(win.elements[i].tag, c.expected < 0 ? c.defaultTag : c.expected);
            }
        // A successful cycle moves the mark, so exactly one is left. A failed one leaves things as
        // they were: with the tags 0 and 10, button 10 stays the default.
        EXPECT_EQ(marked, c.expected < 0 ? (c.defaultTag ? 1 : 0) : 1);
    }
    fresh();
    EXPECT_EQ(MUI_CycleDefault(&win), -1);
    EXPECT_EQ(MUI_CycleDefault(nullptr), -1);
}

TEST(MuiModel, FindDefaultButtonSkipsInvisibleButtonsAndExcludesTheUpperBound) {
    fresh();
    MUI_AddLabel(&win, "label", 0, nullptr);
    const int hidden = MUI_AddButton(&win, "hidden", 150, 0);
    const int first = MUI_AddButton(&win, "first", 120, 0);
    const int second = MUI_AddButton(&win, "second", 199, 0);
    const int confirm = MUI_AddButton(&win, "Confirm", 2200, 0);
    MUI_AddButton(&win, "Cancel", 2201, 0);
    // Marked and then hidden: being the default must not outweigh being invisible.
    win.elements[hidden].isDefault = 1;
    MUI_SetElementVisible(&win, hidden, 0);
    // With no visible default in 100 to 199, the first visible button in that range is the answer,
    // here tag 120.
    EXPECT_EQ(MUI_FindDefaultButton(&win, 100, 200), first) << "the invisible default is skipped";
    win.elements[second].isDefault = 1;
    // A visible default wins over a button added earlier.
    EXPECT_EQ(MUI_FindDefaultButton(&win, 100, 200), second);
    // The range holds tag 2200 alone, because 2201 is the excluded upper bound; Cancel can't be
    // found by mistake.
    EXPECT_EQ(MUI_FindDefaultButton(&win, 2200, 2201), confirm);
    EXPECT_EQ(MUI_FindDefaultButton(&win, 300, 400), -1);
    EXPECT_EQ(MUI_FindDefaultButton(nullptr, 0, 10), -1);
}

}  // namespace file_MuiModelTest
