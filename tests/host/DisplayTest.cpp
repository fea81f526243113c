// The host's window system and input, seen through tests/plugins/display_plugin.cpp,
// which makes windows on request and records every callback they get.
#include "HostFixture.h"

#include "Internal.h"
#include "xpsim/Scenario.h"

#include "XPLMDisplay.h"
#include "XPLMPlugin.h"

#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace file_DisplayTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Mirrors the plugin's spec and event layouts.
struct Spec {
    int structSize = 88;
    int left = 100, top = 300, right = 300, bottom = 100;
    int visible = 1;
    int decoration = xplm_WindowDecorationRoundRectangle;
    int layer = xplm_WindowLayerFloatingWindows;
    int click = 1;    // click handler result, -1: no handler
    int wheel = 1;    // wheel handler result, -1: no handler
    int cursor = -1;  // cursor handler result, -1: no handler
    int key = 1;      // has a key handler
    int destroyOn = 0;
    int destroyWhich = -1;
    int focusOnDown = 0;
    int rightClick = -1;  // right-click handler result

    Spec& at(int l, int t, int r, int b) {
        left = l, top = t, right = r, bottom = b;
        return *this;
    }
    Spec& in(int l) {
        layer = l;
        return *this;
    }
    Spec& deco(int d) {
        decoration = d;
        return *this;
    }
    std::vector<double> values() const {
        return {double(structSize), double(left),         double(top),         double(right),
                double(bottom),     double(visible),      double(decoration),  double(layer),
                double(click),      double(wheel),        double(cursor),      double(key),
                double(destroyOn),  double(destroyWhich), double(focusOnDown), double(rightClick)};
    }
};

enum { kDraw = 1, kClick, kKey, kWheel, kCursor, kRightClick, kMessage };

struct Event {
    int kind, window, a, b, c, d, e, pluginId;
};

struct Geometry {
    int l, t, r, b;
    bool operator==(const Geometry& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
    return os << "(" << g.l << ", " << g.t << ", " << g.r << ", " << g.b << ")";
}

Geometry geometryOf(XPLMWindowID id) {
    Geometry g{-1, -1, -1, -1};
    XPLMGetWindowGeometry(id, &g.l, &g.t, &g.r, &g.b);
    return g;
}

class DisplayTest : public HostTest {
protected:
    DisplayTest() { rasterise_ = true; }  // the host's own drawing is under test
    int plugin = -1;

    void SetUp() override {
        HostTest::SetUp();
        plugin = load("display_plugin");
    }

    // Two monitors: the main one at the origin and a taller one to its right.
    void startTwoMonitors(const xpsim::Monitor& main = xpsim::Monitor{}) {
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = testsupport::makeTempDir("display");
        o.monitors = {main, xpsim::Monitor{1920, 1300, 3200, 100}};
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        plugin = load("display_plugin");
    }

    // Creates a window in the plugin and returns its index (its title is "w<index>").
    int make(const Spec& spec) {
        std::string error;
        EXPECT_TRUE(xpsim::setDatarefValues("xpsim_test/display/spec", spec.values(), &error)) << error;
        EXPECT_TRUE(xpsim::commandOnce("xpsim_test/display/create"));
        std::vector<double> count;
        xpsim::getDatarefValues("xpsim_test/display/count", &count, &error);
        return count.empty() ? -1 : static_cast<int>(count[0]) - 1;
    }

    void destroy(int index) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("xpsim_test/display/target", {double(index)}, &error)) << error;
        ASSERT_TRUE(xpsim::commandOnce("xpsim_test/display/destroy"));
    }

    // The window's id, or null once it is gone.
    static XPLMWindowID id(int index) {
        const std::string title = "w" + std::to_string(index);
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == title) return w.id;
        return nullptr;
    }

    static std::vector<int> frontToBack() {
        std::vector<int> out;
        for (const xpsim::WindowInfo& w : xpsim::listWindows()) out.push_back(std::stoi(w.title.substr(1)));
        return out;
    }

    static std::vector<Event> events(int kind = 0, int window = -1) {
        std::vector<double> v;
        std::string error;
        EXPECT_TRUE(xpsim::getDatarefValues("xpsim_test/display/events", &v, &error)) << error;
        std::vector<Event> out;
        for (size_t i = 0; i + 8 <= v.size(); i += 8) {
            Event e{int(v[i]),     int(v[i + 1]), int(v[i + 2]), int(v[i + 3]),
                    int(v[i + 4]), int(v[i + 5]), int(v[i + 6]), int(v[i + 7])};
            if ((kind == 0 || e.kind == kind) && (window < 0 || e.window == window)) out.push_back(e);
        }
        return out;
    }

    // Windows whose draw callback ran, in call order.
    static std::vector<int> drawn() {
        std::vector<int> out;
        for (const Event& e : events(kDraw)) out.push_back(e.window);
        return out;
    }

    // Mouse statuses a window received from one kind of handler.
    static std::vector<int> phases(int window, int kind = kClick) {
        std::vector<int> out;
        for (const Event& e : events(kind, window)) out.push_back(e.c);
        return out;
    }

    static void clearEvents() { ASSERT_TRUE(xpsim::commandOnce("xpsim_test/display/clear")); }

    size_t logCount(const std::string& text) const {
        size_t n = 0;
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

using DisplayInput = DisplayTest;
using DisplayOrder = DisplayTest;
using DisplayFocus = DisplayTest;
using DisplayLifetime = DisplayTest;
using DisplayGeometry = DisplayTest;
using DisplayVr = DisplayTest;

const std::vector<int> kDownUp = {xplm_MouseDown, xplm_MouseUp};

// --- input routing -----------------------------------------------------------------

TEST_F(DisplayInput, DragAndUpGoToTheWindowThatTookTheDown) {
    const int a = make(Spec().at(100, 300, 300, 100));
    const int b = make(Spec().at(400, 300, 600, 100));

    ASSERT_TRUE(xpsim::mouseDown(150, 160));
    xpsim::mouseDrag(500, 200);  // over b
    xpsim::mouseUp(900, 900);    // outside every window

    const std::vector<Event> got = events(kClick, a);
    ASSERT_EQ(got.size(), 3u);
    const int want[3][3] = {{150, 160, xplm_MouseDown}, {500, 200, xplm_MouseDrag}, {900, 900, xplm_MouseUp}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].a, want[i][0]);
        EXPECT_EQ(got[i].b, want[i][1]);
        EXPECT_EQ(got[i].c, want[i][2]);
        EXPECT_EQ(got[i].e, 1) << "the callback gets its own window id";
        EXPECT_EQ(got[i].pluginId, plugin) << "XPLMGetMyID inside the callback";
    }
    EXPECT_TRUE(events(kClick, b).empty());

    // With the button released, drags and ups belong to nobody.
    clearEvents();
    xpsim::mouseDrag(150, 160);
    xpsim::mouseUp(150, 160);
    EXPECT_TRUE(events().empty());
}

// A window over another, both in the floating layer; the one below takes everything.
TEST_F(DisplayInput, OnlyUndecoratedWindowsLetDeclinedClicksAndWheelThrough) {
    struct Case {
        const char* name;
        int decoration;
        int result;  // what the top window's click and wheel handlers return; -1: none
        bool falls;  // the window below gets the click
    };
    const Case cases[] = {
        {"none, taken", xplm_WindowDecorationNone, 1, false},
        {"none, declined", xplm_WindowDecorationNone, 0, true},
        {"none, no handler", xplm_WindowDecorationNone, -1, true},
        {"round rectangle, declined", xplm_WindowDecorationRoundRectangle, 0, false},
        {"self decorated, declined", xplm_WindowDecorationSelfDecorated, 0, false},
        {"self decorated resizable, no handler", xplm_WindowDecorationSelfDecoratedResizable, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(testsupport::makeTempDir("display"));
        plugin = load("display_plugin");
        const int below = make(Spec());
        Spec top;
        top.decoration = c.decoration;
        top.click = c.result;
        top.wheel = c.result;
        const int above = make(top);

        // The wheel first: a click that falls through raises the window below.
        EXPECT_TRUE(xpsim::wheel(200, 200, 0, -2));
        EXPECT_TRUE(xpsim::click(200, 200));
        if (c.result >= 0) {
            // The top window always hears the Down; it keeps the Up only if it took the click.
            EXPECT_EQ(phases(above), c.falls ? std::vector<int>{xplm_MouseDown} : kDownUp);
            EXPECT_EQ(events(kWheel, above).size(), 1u);
        } else {
            EXPECT_TRUE(phases(above).empty());
            EXPECT_TRUE(events(kWheel, above).empty());
        }
        EXPECT_EQ(phases(below), c.falls ? kDownUp : std::vector<int>{});
        EXPECT_EQ(events(kWheel, below).size(), c.falls ? 1u : 0u);
        if (c.falls) {
            const Event w = events(kWheel, below)[0];
            EXPECT_EQ(w.c, 0);   // axis
            EXPECT_EQ(w.d, -2);  // clicks
        }
    }

    // Nothing under a declining undecorated window: the simulator keeps the click.
    startHost(testsupport::makeTempDir("display"));
    plugin = load("display_plugin");
    Spec alone;
    alone.decoration = xplm_WindowDecorationNone;
    alone.click = 0;
    alone.wheel = 0;
    make(alone);
    EXPECT_FALSE(xpsim::click(200, 200));
    EXPECT_FALSE(xpsim::wheel(200, 200, 0, 1));
    EXPECT_FALSE(xpsim::click(50, 50)) << "no window there";
}

TEST_F(DisplayInput, HigherLayersWinAndHiddenOrDisabledWindowsAreNotHit) {
    // Created lowest layer last, so stacking order alone would pick the wrong one.
    const int modal = make(Spec().in(xplm_WindowLayerModal));
    const int floating = make(Spec().in(xplm_WindowLayerFloatingWindows));
    const int overlay = make(Spec().in(xplm_WindowLayerFlightOverlay));
    XPLMBringWindowToFront(id(floating));

    const std::vector<std::pair<int, int>> steps = {{-1, modal}, {modal, floating}, {floating, overlay}};
    for (const auto& [hide, expected] : steps) {
        if (hide >= 0) XPLMSetWindowIsVisible(id(hide), 0);
        clearEvents();
        EXPECT_TRUE(xpsim::click(200, 200));
        EXPECT_EQ(phases(expected), kDownUp) << "expected window " << expected;
        EXPECT_EQ(events(kClick).size(), 2u);
    }

    const int growl = make(Spec().in(xplm_WindowLayerGrowlNotifications));
    clearEvents();
    EXPECT_TRUE(xpsim::click(200, 200));
    EXPECT_EQ(phases(growl), kDownUp);

    clearEvents();
    XPLMDisablePlugin(plugin);
    EXPECT_FALSE(xpsim::click(200, 200));
    EXPECT_FALSE(xpsim::wheel(200, 200, 0, 1));
    XPLMEnablePlugin(plugin);
    EXPECT_TRUE(events(kClick).empty() && events(kWheel).empty());
    EXPECT_TRUE(xpsim::click(200, 200));
}

TEST_F(DisplayInput, ClickRaisesTheFloatingWindowThatTookIt) {
    const int back = make(Spec().at(100, 300, 300, 100));
    Spec glass;  // undecorated and declining: clicks fall through it
    glass.at(0, 500, 500, 0).deco(xplm_WindowDecorationNone).click = 0;
    const int pane = make(glass);
    const int front = make(Spec().at(200, 400, 400, 200));
    const int overlayA = make(Spec().at(600, 300, 800, 100).in(xplm_WindowLayerFlightOverlay));
    const int overlayB = make(Spec().at(700, 300, 900, 100).in(xplm_WindowLayerFlightOverlay));
    EXPECT_EQ(frontToBack(), (std::vector<int>{front, pane, back, overlayB, overlayA}));

    // A corner of the back window, under the pane but not under the front window: the
    // back window comes to the front, the pane the click fell through stays where it was.
    EXPECT_TRUE(xpsim::click(150, 150));
    EXPECT_EQ(frontToBack(), (std::vector<int>{back, front, pane, overlayB, overlayA}));
    EXPECT_TRUE(XPLMIsWindowInFront(id(back)));
    clearEvents();
    EXPECT_TRUE(xpsim::click(250, 250)) << "the overlap now belongs to the raised window";
    EXPECT_EQ(phases(back), kDownUp);
    EXPECT_TRUE(phases(front).empty());

    // Flight overlay windows keep their order.
    EXPECT_TRUE(xpsim::click(650, 150));
    EXPECT_EQ(frontToBack(), (std::vector<int>{back, front, pane, overlayB, overlayA}));
}

TEST_F(DisplayInput, CursorAsksTheWindowUnderThePointer) {
    Spec lower;
    lower.cursor = xplm_CursorArrow;
    const int below = make(lower);
    Spec upper;  // undecorated, leaves the cursor to whoever is below
    upper.deco(xplm_WindowDecorationNone).cursor = xplm_CursorDefault;
    const int above = make(upper);

    // Until the pointer moves it is over no window.
    xpsim::runFrame();
    EXPECT_TRUE(events(kCursor).empty());

    xpsim::moveMouse(210, 220);
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 220);
    ASSERT_EQ(events(kCursor, above).size(), 1u);
    ASSERT_EQ(events(kCursor, below).size(), 1u);
    EXPECT_EQ(events(kCursor, below)[0].a, 210);
    EXPECT_EQ(events(kCursor, below)[0].b, 220);

    // Each frame asks again for the window under the last position.
    clearEvents();
    xpsim::runFrames(3);
    EXPECT_EQ(events(kCursor, below).size(), 3u);

    // A decorated window answering Default still hides the ones below it.
    XPLMSetWindowIsVisible(id(above), 0);
    make(Spec());  // decorated, no cursor handler, over `below`
    clearEvents();
    xpsim::moveMouse(200, 200);
    EXPECT_TRUE(events(kCursor).empty());

    xpsim::moveMouse(1000, 1000);  // off every window
    clearEvents();
    xpsim::runFrame();
    EXPECT_TRUE(events(kCursor).empty());
}

// --- stacking and drawing -------------------------------------------------------------

TEST_F(DisplayOrder, NewWindowsOpenInFrontOfTheirLayer) {
    const int a = make(Spec());
    const int b = make(Spec());
    const int modal = make(Spec().in(xplm_WindowLayerModal));
    const int c = make(Spec());
    EXPECT_EQ(frontToBack(), (std::vector<int>{modal, c, b, a}));

    // In front means in front within its own layer, even under a modal window.
    auto inFront = [&](int w) { return XPLMIsWindowInFront(id(w)) != 0; };
    EXPECT_TRUE(inFront(modal));
    EXPECT_TRUE(inFront(c));
    EXPECT_FALSE(inFront(b));

    XPLMBringWindowToFront(id(a));
    EXPECT_EQ(frontToBack(), (std::vector<int>{modal, a, c, b}));
    EXPECT_TRUE(inFront(a));
    EXPECT_FALSE(inFront(c));

    // Hidden windows are never in front and do not hide others.
    XPLMSetWindowIsVisible(id(a), 0);
    EXPECT_FALSE(inFront(a));
    EXPECT_TRUE(inFront(c));

    const xpsim::WindowInfo first = xpsim::listWindows().front();
    EXPECT_EQ(first.owner, plugin);
    EXPECT_EQ(first.layer, xplm_WindowLayerModal);
    EXPECT_EQ(first.decoration, xplm_WindowDecorationRoundRectangle);
    EXPECT_EQ(first.left, 100);
    EXPECT_EQ(first.top, 300);
}

TEST_F(DisplayOrder, DrawsVisibleWindowsLayerByLayerBackToFront) {
    const int growl = make(Spec().in(xplm_WindowLayerGrowlNotifications));
    const int f1 = make(Spec().at(10, 60, 50, 20));
    const int overlay = make(Spec().in(xplm_WindowLayerFlightOverlay));
    const int modal = make(Spec().in(xplm_WindowLayerModal));
    const int f2 = make(Spec());
    Spec hidden;
    hidden.visible = 0;
    const int h = make(hidden);

    xpsim::runFrame();
    EXPECT_EQ(drawn(), (std::vector<int>{overlay, f1, f2, modal, growl}));
    const Event e = events(kDraw, f1)[0];
    EXPECT_EQ(Geometry({e.a, e.b, e.c, e.d}), Geometry({10, 60, 50, 20})) << "geometry seen inside draw";
    EXPECT_EQ(e.pluginId, plugin);

    XPLMBringWindowToFront(id(f1));
    XPLMSetWindowIsVisible(id(h), 1);
    XPLMSetWindowIsVisible(id(growl), 0);
    clearEvents();
    xpsim::runFrame();
    EXPECT_EQ(drawn(), (std::vector<int>{overlay, f2, h, f1, modal}));

    // A disabled plugin's windows are not drawn; enabled again, they are.
    // (Its datarefs and commands are gone while it is disabled, so look afterwards.)
    clearEvents();
    XPLMDisablePlugin(plugin);
    xpsim::runFrame();
    XPLMEnablePlugin(plugin);
    EXPECT_TRUE(drawn().empty());
    xpsim::runFrame();
    EXPECT_EQ(drawn(), (std::vector<int>{overlay, f2, h, f1, modal}));
}

// The graphics side asks which window is being drawn.
TEST_F(DisplayOrder, KnowsTheWindowBeingDrawn) {
    static std::vector<void*> seen;
    seen.clear();
    XPLMCreateWindow_t p{};
    p.structSize = sizeof p;
    p.left = 0, p.top = 100, p.right = 100, p.bottom = 0;
    p.visible = 1;
    p.drawWindowFunc = [](XPLMWindowID, void*) { seen.push_back(xpsim::displayWindowBeingDrawn()); };
    p.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID a = XPLMCreateWindowEx(&p);
    XPLMWindowID b = XPLMCreateWindowEx(&p);
    EXPECT_EQ(xpsim::displayWindowBeingDrawn(), nullptr);
    xpsim::runFrame();
    EXPECT_EQ(seen, (std::vector<void*>{a, b}));
    EXPECT_EQ(xpsim::displayWindowBeingDrawn(), nullptr);
    XPLMDestroyWindow(a);
    XPLMDestroyWindow(b);
}

// --- keyboard focus ----------------------------------------------------------------

TEST_F(DisplayFocus, KeysGoOnlyToTheFocusedWindowAndFocusChangesAreAnnounced) {
    Spec focusing;
    focusing.focusOnDown = 1;
    const int a = make(focusing.at(100, 300, 300, 100));
    const int b = make(Spec().at(400, 300, 600, 100));

    EXPECT_FALSE(xpsim::key('q', 'Q')) << "the simulator has the keyboard";
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));

    ASSERT_TRUE(xpsim::click(150, 150));  // a takes focus in its Down handler
    EXPECT_TRUE(XPLMHasKeyboardFocus(id(a)));
    EXPECT_FALSE(XPLMHasKeyboardFocus(nullptr));
    EXPECT_TRUE(xpsim::listWindows()[0].hasKeyboardFocus);

    ASSERT_TRUE(xpsim::key('a', 'A', xplm_ShiftFlag));
    ASSERT_TRUE(xpsim::key(0, XPLM_VK_NUMPAD_ENT));  // above 0x7F: a negative char to the plugin
    const std::vector<Event> keys = events(kKey, a);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].a, 'a');
    EXPECT_EQ(keys[0].b, 'A');
    EXPECT_EQ(keys[0].c, xplm_ShiftFlag | xplm_DownFlag);
    EXPECT_EQ(keys[1].c, xplm_ShiftFlag | xplm_UpFlag);
    EXPECT_EQ(keys[2].b, XPLM_VK_NUMPAD_ENT);
    EXPECT_EQ(keys[2].c, xplm_DownFlag);
    EXPECT_EQ(keys[3].c, xplm_UpFlag);
    for (const Event& k : keys) {
        EXPECT_EQ(k.d, 0) << "not losing focus";
        EXPECT_EQ(k.pluginId, plugin);
    }
    EXPECT_TRUE(events(kKey, b).empty());

    // Moving focus: the old window hears it once, the new one not at all.
    clearEvents();
    XPLMTakeKeyboardFocus(id(b));
    XPLMTakeKeyboardFocus(id(b));
    ASSERT_EQ(events(kKey).size(), 1u);
    const Event lost = events(kKey)[0];
    EXPECT_EQ(lost.window, a);
    EXPECT_EQ(lost.d, 1);
    EXPECT_EQ(lost.e, 1) << "its own id";
    clearEvents();
    EXPECT_TRUE(xpsim::key('x', 'X'));
    EXPECT_EQ(events(kKey, b).size(), 2u);
    EXPECT_TRUE(events(kKey, a).empty());

    // Giving the keyboard back to the simulator.
    clearEvents();
    XPLMTakeKeyboardFocus(nullptr);
    ASSERT_EQ(events(kKey, b).size(), 1u);
    EXPECT_EQ(events(kKey, b)[0].d, 1);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    EXPECT_FALSE(xpsim::key('x', 'X'));
}

// The scenario verb `type`: one press per character to the focused window, with the key
// code and Shift a US keyboard gives.
TEST_F(DisplayFocus, TypeVerbPressesOneKeyPerCharacter) {
    Spec focusing;
    focusing.focusOnDown = 1;
    const int w = make(focusing.at(100, 300, 300, 100));
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText("type x\nclick 150 150\ntype \"aZ 9?.\"\n", "t.scn", &scenario, &error))
        << error;
    EXPECT_FALSE(xpsim::runScenario(scenario, &error));
    EXPECT_EQ(error, "t.scn:1: no window has the keyboard focus");
    scenario.steps.erase(scenario.steps.begin());
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;

    struct Press {
        int ch, vkey, flags;
    };
    const Press want[] = {{'a', 'A', 0}, {'Z', 'Z', xplm_ShiftFlag},           {' ', XPLM_VK_SPACE, 0},
                          {'9', '9', 0}, {'?', XPLM_VK_SLASH, xplm_ShiftFlag}, {'.', XPLM_VK_PERIOD, 0}};
    const std::vector<Event> keys = events(kKey, w);
    ASSERT_EQ(keys.size(), 2 * std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[2 * i].a, want[i].ch);
        EXPECT_EQ(keys[2 * i].b, want[i].vkey);
        EXPECT_EQ(keys[2 * i].c, want[i].flags | xplm_DownFlag);
        EXPECT_EQ(keys[2 * i + 1].c, want[i].flags | xplm_UpFlag);
    }
}

TEST_F(DisplayFocus, DestroyingOrDisablingDropsFocusSilently) {
    const int a = make(Spec());
    const int b = make(Spec());

    XPLMTakeKeyboardFocus(id(a));
    clearEvents();
    destroy(a);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    EXPECT_FALSE(xpsim::key('a', 'A'));

    XPLMTakeKeyboardFocus(id(b));
    clearEvents();
    XPLMDisablePlugin(plugin);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    EXPECT_FALSE(xpsim::key('a', 'A'));
    XPLMEnablePlugin(plugin);
    EXPECT_FALSE(xpsim::key('a', 'A')) << "re-enabling does not give focus back";
    EXPECT_TRUE(events(kKey).empty());
}

// --- lifetime and bad ids ------------------------------------------------------------

TEST_F(DisplayLifetime, AWindowCanBeDestroyedFromInsideItsOwnCallbacks) {
    struct Case {
        const char* name;
        int destroyOn;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"mouse down", kClick, [] { xpsim::click(200, 200); }},
        {"draw", kDraw, [] { xpsim::runFrame(); }},
        {"key down", kKey, [] { xpsim::key('a', 'A'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(testsupport::makeTempDir("display"));
        plugin = load("display_plugin");
        Spec spec;
        spec.destroyOn = c.destroyOn;
        const int w = make(spec);
        XPLMTakeKeyboardFocus(id(w));
        clearEvents();

        c.trigger();
        EXPECT_EQ(id(w), nullptr);
        EXPECT_EQ(events(0, w).size(), 1u) << "one event, then nothing after the destroy";
        EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
        xpsim::runFrame();
        xpsim::click(200, 200);
        xpsim::key('a', 'A');
        EXPECT_EQ(events(0, w).size(), 1u);
    }
}

TEST_F(DisplayLifetime, ADrawCallbackCanDestroyAWindowNotYetDrawn) {
    Spec killer;
    killer.destroyOn = kDraw;
    killer.destroyWhich = 1;
    const int first = make(killer);
    const int victim = make(Spec());
    ASSERT_EQ(victim, 1);
    xpsim::runFrame();
    EXPECT_EQ(drawn(), (std::vector<int>{first}));
    EXPECT_EQ(id(victim), nullptr);
}

TEST_F(DisplayLifetime, BadWindowIdsAreLoggedAndIgnored) {
    const int gone = make(Spec());
    XPLMWindowID goneId = id(gone);
    destroy(gone);
    int notAWindow = 0;
    const std::pair<const char*, XPLMWindowID> ids[] = {
        {"null", nullptr}, {"destroyed", goneId}, {"bogus", &notAWindow}};

    using Call = std::function<void(XPLMWindowID)>;
    int out = -7;
    void* ref = &out;
    const std::pair<const char*, Call> calls[] = {
        {"XPLMDestroyWindow", [](XPLMWindowID w) { XPLMDestroyWindow(w); }},
        {"XPLMGetWindowGeometry", [&](XPLMWindowID w) { XPLMGetWindowGeometry(w, &out, &out, &out, &out); }},
        {"XPLMSetWindowGeometry", [](XPLMWindowID w) { XPLMSetWindowGeometry(w, 0, 10, 10, 0); }},
        {"XPLMGetWindowGeometryOS", [&](XPLMWindowID w) { XPLMGetWindowGeometryOS(w, &out, &out, &out, &out); }},
        {"XPLMSetWindowGeometryOS", [](XPLMWindowID w) { XPLMSetWindowGeometryOS(w, 0, 10, 10, 0); }},
        {"XPLMGetWindowIsVisible", [&](XPLMWindowID w) { EXPECT_EQ(XPLMGetWindowIsVisible(w), 0); }},
        {"XPLMSetWindowIsVisible", [](XPLMWindowID w) { XPLMSetWindowIsVisible(w, 1); }},
        {"XPLMWindowIsPoppedOut", [](XPLMWindowID w) { EXPECT_EQ(XPLMWindowIsPoppedOut(w), 0); }},
        {"XPLMSetWindowGravity", [](XPLMWindowID w) { XPLMSetWindowGravity(w, 0, 1, 0, 1); }},
        {"XPLMSetWindowResizingLimits", [](XPLMWindowID w) { XPLMSetWindowResizingLimits(w, 1, 1, 9, 9); }},
        {"XPLMSetWindowPositioningMode", [](XPLMWindowID w) { XPLMSetWindowPositioningMode(w, 1, 0); }},
        {"XPLMSetWindowTitle", [](XPLMWindowID w) { XPLMSetWindowTitle(w, "x"); }},
        {"XPLMGetWindowRefCon", [](XPLMWindowID w) { EXPECT_EQ(XPLMGetWindowRefCon(w), nullptr); }},
        {"XPLMSetWindowRefCon", [&](XPLMWindowID w) { XPLMSetWindowRefCon(w, ref); }},
        {"XPLMBringWindowToFront", [](XPLMWindowID w) { XPLMBringWindowToFront(w); }},
        {"XPLMIsWindowInFront", [](XPLMWindowID w) { EXPECT_EQ(XPLMIsWindowInFront(w), 0); }},
    };
    for (const auto& [call, fn] : calls) {
        for (const auto& [kind, w] : ids) {
            SCOPED_TRACE(std::string(call) + " with a " + kind + " id");
            const size_t before = logCount(call);
            fn(w);
            EXPECT_EQ(logCount(call), before + 1);
        }
    }
    EXPECT_EQ(out, -7) << "outputs untouched";

    // Focus calls: null is the simulator, the others are logged.
    XPLMTakeKeyboardFocus(goneId);
    XPLMTakeKeyboardFocus(&notAWindow);
    EXPECT_EQ(logCount("XPLMTakeKeyboardFocus"), 2u);
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    EXPECT_FALSE(XPLMHasKeyboardFocus(goneId));
    EXPECT_EQ(logCount("XPLMHasKeyboardFocus"), 1u);

    // Bad creation parameters.
    const size_t createLines = logCount("XPLMCreateWindowEx");
    EXPECT_EQ(XPLMCreateWindowEx(nullptr), nullptr);
    XPLMCreateWindow_t tooShort{};
    tooShort.structSize = 40;
    EXPECT_EQ(XPLMCreateWindowEx(&tooShort), nullptr);
    EXPECT_EQ(logCount("XPLMCreateWindowEx"), createLines + 2);
    // Unset callbacks are named, and kept to fail the run; the window is still made.
    xpsim::takeForbiddenCalls();
    XPLMCreateWindow_t drawOnly{};
    drawOnly.structSize = sizeof drawOnly;
    drawOnly.left = 0, drawOnly.top = 100, drawOnly.right = 100, drawOnly.bottom = 0;
    drawOnly.drawWindowFunc = [](XPLMWindowID, void*) {};
    XPLMWindowID sparse = XPLMCreateWindowEx(&drawOnly);
    EXPECT_NE(sparse, nullptr);
    EXPECT_EQ(logCount("left callbacks unset (click, key, cursor, wheel, right-click)"), 1u);
    const std::vector<std::string> forbidden = xpsim::takeForbiddenCalls();
    ASSERT_EQ(forbidden.size(), 1u);
    EXPECT_NE(forbidden[0].find("left callbacks unset (click, key, cursor, wheel, right-click)"), std::string::npos);
    XPLMDestroyWindow(sparse);
    XPLMGetAllMonitorBoundsGlobal(nullptr, nullptr);
    EXPECT_EQ(logCount("XPLMGetAllMonitorBoundsGlobal"), 1u);
    EXPECT_TRUE(xpsim::listWindows().empty());
}

TEST_F(DisplayLifetime, UnloadingAPluginRemovesItsWindows) {
    make(Spec());
    const int w = make(Spec());
    XPLMTakeKeyboardFocus(id(w));
    ASSERT_TRUE(xpsim::mouseDown(200, 200));  // holding the button over it
    ASSERT_EQ(xpsim::listWindows().size(), 2u);

    xpsim::stop();  // XPluginStop leaves its windows for the host to remove
    EXPECT_TRUE(xpsim::listWindows().empty());
    EXPECT_TRUE(XPLMHasKeyboardFocus(nullptr));
    xpsim::mouseUp(200, 200);  // no window left to release over
}

// --- geometry and screens ----------------------------------------------------------

TEST_F(DisplayGeometry, ScreenAndMonitorBounds) {
    startTwoMonitors();
    int w = 0, h = 0;
    XPLMGetScreenSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    Geometry all{};
    XPLMGetScreenBoundsGlobal(&all.l, &all.t, &all.r, &all.b);
    EXPECT_EQ(all, Geometry({0, 1300, 3200, 0}));
    Geometry internal{};
    xpsim::displayScreenBounds(&internal.l, &internal.t, &internal.r, &internal.b);
    EXPECT_EQ(internal, all);

    static std::vector<std::vector<int>> got;
    got.clear();
    int refcon = 0;
    XPLMGetAllMonitorBoundsGlobal(
        [](int i, int l, int t, int r, int b, void* ref) {
            got.push_back({i, l, t, r, b, ref != nullptr});
        },
        &refcon);
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{0, 0, 1080, 1920, 0, 1}, {1, 1920, 1300, 3200, 100, 1}}));
}

TEST_F(DisplayGeometry, PositioningModesPlaceWindowsOnTheRightMonitor) {
    struct Case {
        const char* name;
        int mode, monitor;
        Geometry expected;
        bool logged;
    };
    const Geometry own{10, 110, 210, 10};  // 200 x 100
    const Case cases[] = {
        {"free", xplm_WindowPositionFree, 1, own, false},
        {"centred on main", xplm_WindowCenterOnMonitor, 0, {860, 590, 1060, 490}, false},
        {"centred on second", xplm_WindowCenterOnMonitor, 1, {2460, 750, 2660, 650}, false},
        {"centred, negative index", xplm_WindowCenterOnMonitor, -1, {860, 590, 1060, 490}, false},
        {"centred, no such monitor", xplm_WindowCenterOnMonitor, 5, {860, 590, 1060, 490}, true},
        {"full screen on second", xplm_WindowFullScreenOnMonitor, 1, {1920, 1300, 3200, 100}, false},
        {"full screen on all", xplm_WindowFullScreenOnAllMonitors, 1, {0, 1300, 3200, 0}, false},
    };
    startTwoMonitors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = make(Spec().at(own.l, own.t, own.r, own.b));
        const size_t logs = xpsim::logLines().size();
        XPLMSetWindowPositioningMode(id(w), c.mode, c.monitor);
        EXPECT_EQ(xpsim::logLines().size() > logs, c.logged);
        EXPECT_EQ(geometryOf(id(w)), c.expected);
        const xpsim::WindowInfo info = xpsim::listWindows().front();
        EXPECT_EQ(Geometry({info.left, info.top, info.right, info.bottom}), c.expected);
        EXPECT_EQ(info.positioningMode, c.mode);
        EXPECT_FALSE(XPLMWindowIsPoppedOut(id(w)));

        clearEvents();
        xpsim::runFrame();
        const std::vector<Event> draws = events(kDraw, w);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(Geometry({draws[0].a, draws[0].b, draws[0].c, draws[0].d}), c.expected);
        destroy(w);
    }
}

TEST_F(DisplayGeometry, ModesAndExplicitGeometryInteract) {
    startTwoMonitors();
    const int w = make(Spec().at(10, 110, 210, 10));
    XPLMWindowID win = id(w);

    // A centred window takes a new size and stays centred.
    XPLMSetWindowPositioningMode(win, xplm_WindowCenterOnMonitor, 1);
    XPLMSetWindowGeometry(win, 0, 400, 400, 0);
    EXPECT_EQ(geometryOf(win), Geometry({2360, 900, 2760, 500}));

    // Full screen ignores explicit geometry until the window leaves it.
    XPLMSetWindowPositioningMode(win, xplm_WindowFullScreenOnMonitor, 0);
    XPLMSetWindowGeometry(win, 50, 250, 150, 50);
    EXPECT_EQ(geometryOf(win), Geometry({0, 1080, 1920, 0}));
    XPLMSetWindowPositioningMode(win, xplm_WindowPositionFree, 0);
    EXPECT_EQ(geometryOf(win), Geometry({50, 250, 150, 50}));

    // Resizing limits bound the user, not the plugin.
    XPLMSetWindowResizingLimits(win, 300, 300, 500, 500);
    XPLMSetWindowGeometry(win, 0, 20, 20, 0);
    EXPECT_EQ(geometryOf(win), Geometry({0, 20, 20, 0}));

    // Any output may be null.
    int top = 0;
    XPLMGetWindowGeometry(win, nullptr, &top, nullptr, nullptr);
    EXPECT_EQ(top, 20);
}

TEST_F(DisplayGeometry, PoppedOutWindowsKeepASeparateOsRectangle) {
    const int w = make(Spec().at(100, 300, 300, 100));
    XPLMWindowID win = id(w);
    Geometry os{-1, -1, -1, -1};
    XPLMGetWindowGeometryOS(win, &os.l, &os.t, &os.r, &os.b);
    EXPECT_EQ(os, Geometry({-1, -1, -1, -1})) << "not popped out: nothing to report";
    EXPECT_TRUE(logHas("is not popped out"));

    XPLMSetWindowPositioningMode(win, xplm_WindowPopOut, -1);
    EXPECT_TRUE(XPLMWindowIsPoppedOut(win));
    EXPECT_TRUE(xpsim::listWindows().front().poppedOut);
    XPLMGetWindowGeometryOS(win, &os.l, &os.t, &os.r, &os.b);
    EXPECT_EQ(os, Geometry({100, 300, 300, 100})) << "opens where it was";

    XPLMSetWindowGeometryOS(win, 1000, 800, 1400, 500);
    XPLMSetWindowGeometry(win, 0, 50, 50, 0);
    XPLMGetWindowGeometryOS(win, &os.l, &os.t, &os.r, &os.b);
    EXPECT_EQ(os, Geometry({1000, 800, 1400, 500}));
    EXPECT_EQ(geometryOf(win), Geometry({0, 50, 50, 0}));

    // It lives in its own OS window: points on the simulator's screen miss it.
    EXPECT_FALSE(xpsim::click(25, 25));
    xpsim::runFrame();
    EXPECT_EQ(events(kDraw, w).size(), 1u) << "still drawn";
}

// The short struct: no decoration, layer or right-click fields; a legacy window in the
// floating layer, placed in pixels of the main window.
TEST_F(DisplayGeometry, ShortStructMakesALegacyWindow) {
    startTwoMonitors(xpsim::Monitor{100, 1130, 2020, 50});
    Spec legacy;
    legacy.structSize = 72;
    legacy.at(10, 110, 210, 10);
    legacy.decoration = xplm_WindowDecorationSelfDecorated;  // beyond structSize: must be ignored
    legacy.layer = xplm_WindowLayerModal;
    legacy.click = 0;
    legacy.rightClick = 1;
    const int w = make(legacy);

    const xpsim::WindowInfo info = xpsim::listWindows().front();
    EXPECT_EQ(info.layer, xplm_WindowLayerFloatingWindows);
    EXPECT_EQ(info.decoration, xplm_WindowDecorationNone);
    EXPECT_EQ(Geometry({info.left, info.top, info.right, info.bottom}), Geometry({110, 160, 310, 60}));
    EXPECT_EQ(geometryOf(id(w)), Geometry({10, 110, 210, 10}));
    XPLMSetWindowGeometry(id(w), 0, 100, 100, 0);
    EXPECT_EQ(xpsim::listWindows().front().left, 100);
    EXPECT_EQ(xpsim::listWindows().front().bottom, 50);

    // Its handler hears main-window pixels; declining lets the click through.
    EXPECT_FALSE(xpsim::click(150, 90));
    ASSERT_EQ(events(kClick, w).size(), 1u);
    EXPECT_EQ(events(kClick, w)[0].a, 50);
    EXPECT_EQ(events(kClick, w)[0].b, 40);

    // The full struct on the same screen speaks global boxels.
    const int modern = make(Spec().at(10, 110, 210, 10));
    EXPECT_EQ(geometryOf(id(modern)), Geometry({10, 110, 210, 10}));
}

// --- VR -------------------------------------------------------------------------------

// In VR only windows in VR positioning mode are seen: the others are not drawn, get no
// clicks and read as not visible, and come back unchanged when VR ends. A window in VR has
// its own frame, whose corner is not (0, 0) and which no other window's frame overlaps, as
// large as it was on the screen until resized in VR.
TEST_F(DisplayVr, OnlyWindowsInVrModeAreSeenInVr) {
    const int screen = make(Spec().at(100, 300, 300, 100));
    const int headset = make(Spec().at(500, 260, 800, 60));  // 300 x 200
    XPLMWindowID vrWin = id(headset);
    XPLMSetWindowPositioningMode(vrWin, xplm_WindowVR, -1);
    EXPECT_TRUE(XPLMWindowIsInVR(vrWin));
    EXPECT_FALSE(XPLMWindowIsInVR(id(screen)));
    const Geometry frame = geometryOf(vrWin);
    EXPECT_EQ(frame.r - frame.l, 300);
    EXPECT_EQ(frame.t - frame.b, 200);
    EXPECT_FALSE(frame.l == 0 && frame.b == 0) << "the headset's frame does not start at (0, 0)";
    const int other = make(Spec().at(100, 300, 300, 100));
    XPLMSetWindowPositioningMode(id(other), xplm_WindowVR, -1);
    const Geometry otherFrame = geometryOf(id(other));
    EXPECT_TRUE(otherFrame.l >= frame.r || otherFrame.r <= frame.l || otherFrame.b >= frame.t ||
                otherFrame.t <= frame.b)
        << "two windows' frames in the headset do not overlap";
    XPLMDestroyWindow(id(other));

    struct View {
        const char* name;
        bool vr;
        std::vector<int> drawn;
        int screenVisible, headsetVisible;
        int clicked;  // the window a click at (150, 150) on the monitors or in the headset's frame reaches
    };
    const View views[] = {
        {"monitors", false, {screen}, 1, 0, screen},
        {"VR", true, {headset}, 0, 1, headset},
        {"monitors again", false, {screen}, 1, 0, screen},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        xpsim::setVr(v.vr);
        EXPECT_EQ(xpsim::vrEnabled(), v.vr);
        std::vector<double> flag;
        std::string error;
        ASSERT_TRUE(xpsim::getDatarefValues("sim/graphics/VR/enabled", &flag, &error)) << error;
        EXPECT_EQ(flag, std::vector<double>{v.vr ? 1.0 : 0.0});
        clearEvents();
        xpsim::runFrame();
        EXPECT_EQ(drawn(), v.drawn);
        EXPECT_EQ(XPLMGetWindowIsVisible(id(screen)), v.screenVisible);
        EXPECT_EQ(XPLMGetWindowIsVisible(vrWin), v.headsetVisible);
        EXPECT_EQ(xpsim::click(150, 150), v.clicked == screen);
        EXPECT_EQ(xpsim::click(frame.l + 150, frame.b + 150), v.clicked == headset);
        EXPECT_EQ(events(kClick, v.clicked).size(), 2u);
        EXPECT_EQ(events(kClick, v.clicked == screen ? headset : screen).size(), 0u);
        if (v.clicked == headset && !events(kClick, headset).empty()) {
            EXPECT_EQ(events(kClick, headset)[0].a, frame.l + 150) << "a window in VR hears its own frame's boxels";
        }
    }
    ASSERT_EQ(events(kClick, screen).size(), 2u);
    EXPECT_EQ(events(kClick, screen)[0].a, 150) << "screen windows hear global boxels";

    xpsim::setVr(true);
    XPLMSetWindowGeometryVR(vrWin, 640, 120);
    int w = 0, h = 0;
    XPLMGetWindowGeometryVR(vrWin, &w, &h);
    EXPECT_EQ(Geometry({0, h, w, 0}), Geometry({0, 120, 640, 0}));
    EXPECT_EQ(geometryOf(vrWin), Geometry({frame.l, frame.b + 120, frame.l + 640, frame.b})) << "resized in place";
    XPLMSetWindowGeometry(vrWin, 0, 50, 50, 0);
    EXPECT_TRUE(logHas("is in VR; kept for when it leaves VR"));
    clearEvents();
    xpsim::runFrame();
    ASSERT_EQ(events(kDraw, headset).size(), 1u);
    const Event d = events(kDraw, headset)[0];
    EXPECT_EQ(Geometry({d.a, d.b, d.c, d.d}), Geometry({frame.l, frame.b + 120, frame.l + 640, frame.b}))
        << "drawn in its own VR frame";
    XPLMSetWindowPositioningMode(vrWin, xplm_WindowPositionFree, -1);
    EXPECT_EQ(geometryOf(vrWin), Geometry({0, 50, 50, 0})) << "back on the screen where it was last put";
    EXPECT_EQ(XPLMGetWindowIsVisible(vrWin), 0) << "not seen in VR any more";
}

// The messages come right before the view changes: during 109 the plugin still sees the
// monitors' view, during 110 still the headset's. Asking for the view it is in sends none.
TEST_F(DisplayVr, MessagesComeRightBeforeTheViewChanges) {
    make(Spec());
    clearEvents();
    xpsim::setVr(true);
    xpsim::setVr(true);
    xpsim::setVr(false);
    std::vector<std::vector<int>> got;
    for (const Event& e : events(kMessage)) got.push_back({e.a, e.b, e.c});
    const std::vector<std::vector<int>> expected = {{XPLM_MSG_ENTERED_VR, 0, 1}, {XPLM_MSG_EXITING_VR, 1, 0}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(logHas("VR is already on"));
}

// The scenario verb enters and leaves VR; anything but on or off is refused before the run.
TEST_F(DisplayVr, ScenarioVerb) {
    make(Spec());
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText("vr on\nframes 1\nvr off\n", "vr.scn", &scenario, &error)) << error;
    clearEvents();
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    std::vector<int> vrMessages;
    for (const Event& e : events(kMessage))
        if (e.a == XPLM_MSG_ENTERED_VR || e.a == XPLM_MSG_EXITING_VR) vrMessages.push_back(e.a);
    EXPECT_EQ(vrMessages, std::vector<int>({XPLM_MSG_ENTERED_VR, XPLM_MSG_EXITING_VR}));
    EXPECT_FALSE(xpsim::vrEnabled());
    EXPECT_FALSE(xpsim::parseScenarioText("vr maybe\n", "vr.scn", &scenario, &error));
    EXPECT_NE(error.find("'vr' takes on or off"), std::string::npos) << error;
    EXPECT_FALSE(xpsim::parseScenarioText("vr\n", "vr.scn", &scenario, &error));
}

}  // namespace

}  // namespace file_DisplayTest
