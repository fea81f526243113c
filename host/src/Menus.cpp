// The Plugins menu and plugin menus (XPLMMenus).
//
// Item indices are per plugin in the shared Plugins menu: the first item a plugin
// appends there is its item 0, whatever other plugins added before it.
#include "Internal.h"

#include "XPLMMenus.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace xpsim {

namespace {

struct Menu;

struct Item {
    std::string name;
    void* itemRef = nullptr;
    int owner = 0;
    bool enabled = true;
    XPLMMenuCheck check = xplm_Menu_NoCheck;
    XPLMCommandRef command = nullptr;
    bool separator = false;
    Menu* submenu = nullptr;
};

struct Menu {
    std::string name;
    int owner = 0;
    XPLMMenuHandler_f handler = nullptr;
    void* menuRef = nullptr;
    Menu* parent = nullptr;
    std::vector<Item> items;
};

struct State {
    std::vector<std::unique_ptr<Menu>> menus;  // [0] Plugins menu, [1] Aircraft menu
};

State& st() {
    static State s;
    return s;
}

Menu* pluginsMenu() { return st().menus.empty() ? nullptr : st().menus[0].get(); }

Menu* fromId(XPLMMenuID id) {
    for (auto& m : st().menus)
        if (m.get() == id) return m.get();
    return nullptr;
}

bool shared(const Menu* m) { return m->owner == kSimulatorId; }

// Position in m->items of the caller's index-th item, or -1.
int slot(Menu* m, int index) {
    if (index < 0) return -1;
    if (!shared(m)) return index < static_cast<int>(m->items.size()) ? index : -1;
    const int me = currentPlugin();
    int seen = 0;
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (m->items[i].owner != me) continue;
        if (seen++ == index) return static_cast<int>(i);
    }
    return -1;
}

int append(Menu* m, Item item) {
    item.owner = currentPlugin();
    m->items.push_back(std::move(item));
    if (!shared(m)) return static_cast<int>(m->items.size()) - 1;
    int mine = 0;
    for (const Item& i : m->items)
        if (i.owner == item.owner) ++mine;
    return mine - 1;
}

void destroy(Menu* m) {
    for (Item& i : m->items)
        if (i.submenu) destroy(i.submenu);
    if (m->parent)
        for (Item& i : m->parent->items)
            if (i.submenu == m) i.submenu = nullptr;
    auto& menus = st().menus;
    menus.erase(std::remove_if(menus.begin(), menus.end(), [m](const auto& p) { return p.get() == m; }), menus.end());
}

void describe(const Menu* m, int depth, std::vector<std::string>* out) {
    for (const Item& i : m->items) {
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        if (i.separator) {
            line += "----";
        } else {
            line += i.check == xplm_Menu_Checked ? "[x] " : i.check == xplm_Menu_Unchecked ? "[ ] " : "";
            line += i.name;
            if (!i.enabled) line += " (disabled)";
            if (i.submenu) line += " >";
        }
        out->push_back(line);
        if (i.submenu) describe(i.submenu, depth + 1, out);
    }
}

}  // namespace

void menusReset() {
    st().menus.clear();
    auto plugins = std::make_unique<Menu>();
    plugins->name = "Plugins";
    auto aircraft = std::make_unique<Menu>();
    aircraft->name = "Aircraft";
    st().menus.push_back(std::move(plugins));
    st().menus.push_back(std::move(aircraft));
}

void menusPluginUnloaded(int id) {
    std::vector<Menu*> owned;
    for (auto& m : st().menus)
        if (m->owner == id) owned.push_back(m.get());
    for (Menu* m : owned)
        if (fromId(m)) destroy(m);
    for (auto& m : st().menus) {
        auto& items = m->items;
        items.erase(std::remove_if(items.begin(), items.end(), [id](const Item& i) { return i.owner == id; }),
                    items.end());
    }
}

bool pickMenu(const std::vector<std::string>& path, std::string* error) {
    Menu* m = pluginsMenu();
    if (!m || path.empty()) {
        if (error) *error = "empty menu path";
        return false;
    }
    for (size_t depth = 0; depth < path.size(); ++depth) {
        auto it = std::find_if(m->items.begin(), m->items.end(),
                               [&](const Item& i) { return !i.separator && i.name == path[depth]; });
        if (it == m->items.end()) {
            if (error) *error = "no menu item '" + path[depth] + "' in menu '" + m->name + "'";
            return false;
        }
        if (!it->enabled) {
            if (error) *error = "menu item '" + path[depth] + "' is disabled";
            return false;
        }
        if (depth + 1 < path.size()) {
            if (!it->submenu) {
                if (error) *error = "menu item '" + path[depth] + "' has no submenu";
                return false;
            }
            m = it->submenu;
            continue;
        }
        if (it->submenu) {
            if (error) *error = "menu item '" + path[depth] + "' opens a submenu; name an item in it";
            return false;
        }
        if (it->command) {
            XPLMCommandOnce(it->command);
        } else if (m->handler && pluginEnabled(m->owner)) {
            XPLMMenuHandler_f handler = m->handler;
            void* menuRef = m->menuRef;
            void* itemRef = it->itemRef;
            PluginCall call(m->owner, "menu handler");
            handler(menuRef, itemRef);
        }
        return true;
    }
    return false;
}

std::vector<std::string> describeMenus() {
    std::vector<std::string> out;
    if (Menu* m = pluginsMenu()) describe(m, 0, &out);
    return out;
}

}  // namespace xpsim

using namespace xpsim;

XPLMMenuID XPLMFindPluginsMenu(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindPluginsMenu);
    return pluginsMenu();
}

XPLMMenuID XPLMFindAircraftMenu(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindAircraftMenu);
    return st().menus.size() > 1 ? st().menus[1].get() : nullptr;
}

XPLMMenuID XPLMCreateMenu(const char* inName, XPLMMenuID inParentMenu, int inParentItem, XPLMMenuHandler_f inHandler,
                          void* inMenuRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateMenu);
    if (!inName || !*inName) {
        hostLogf("XPLMCreateMenu: a menu needs a name");
        return nullptr;
    }
    Menu* parent = nullptr;
    Item* parentItem = nullptr;
    if (inParentMenu) {
        parent = fromId(inParentMenu);
        const int s = parent ? slot(parent, inParentItem) : -1;
        if (s < 0) {
            hostLogf("XPLMCreateMenu('%s'): no item %d in the parent menu", inName, inParentItem);
            return nullptr;
        }
        parentItem = &parent->items[static_cast<size_t>(s)];
        if (parentItem->submenu) destroy(parentItem->submenu);
    }
    auto menu = std::make_unique<Menu>();
    menu->name = inName;
    menu->owner = currentPlugin();
    menu->handler = inHandler;
    menu->menuRef = inMenuRef;
    menu->parent = parent;
    Menu* id = menu.get();
    st().menus.push_back(std::move(menu));
    if (parentItem) parentItem->submenu = id;
    return id;
}

void XPLMDestroyMenu(XPLMMenuID inMenuID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDestroyMenu);
    Menu* m = fromId(inMenuID);
    if (!m || shared(m)) return;
    destroy(m);
}

void XPLMClearAllMenuItems(XPLMMenuID inMenuID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMClearAllMenuItems);
    Menu* m = fromId(inMenuID);
    if (!m) return;
    const int me = currentPlugin();
    std::vector<Menu*> subs;
    for (const Item& i : m->items)
        if (i.submenu && (!shared(m) || i.owner == me)) subs.push_back(i.submenu);
    for (Menu* s : subs)
        if (fromId(s)) destroy(s);
    auto& items = m->items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& i) { return !shared(m) || i.owner == me; }),
                items.end());
}

int XPLMAppendMenuItem(XPLMMenuID inMenu, const char* inItemName, void* inItemRef, int) {
    XPSIM_MAIN_THREAD_ONLY(XPLMAppendMenuItem);
    Menu* m = fromId(inMenu);
    if (!m) return -1;
    Item item;
    item.name = inItemName ? inItemName : "";
    item.itemRef = inItemRef;
    return append(m, std::move(item));
}

int XPLMAppendMenuItemWithCommand(XPLMMenuID inMenu, const char* inItemName, XPLMCommandRef inCommandToExecute) {
    XPSIM_MAIN_THREAD_ONLY(XPLMAppendMenuItemWithCommand);
    Menu* m = fromId(inMenu);
    if (!m) return -1;
    Item item;
    item.name = inItemName ? inItemName : "";
    item.command = inCommandToExecute;
    return append(m, std::move(item));
}

void XPLMAppendMenuSeparator(XPLMMenuID inMenu) {
    XPSIM_MAIN_THREAD_ONLY(XPLMAppendMenuSeparator);
    Menu* m = fromId(inMenu);
    if (!m) return;
    Item item;
    item.separator = true;
    append(m, std::move(item));
}

void XPLMSetMenuItemName(XPLMMenuID inMenu, int inIndex, const char* inItemName, int) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetMenuItemName);
    Menu* m = fromId(inMenu);
    const int s = m ? slot(m, inIndex) : -1;
    if (s >= 0 && inItemName) m->items[static_cast<size_t>(s)].name = inItemName;
}

void XPLMCheckMenuItem(XPLMMenuID inMenu, int index, XPLMMenuCheck inCheck) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCheckMenuItem);
    Menu* m = fromId(inMenu);
    const int s = m ? slot(m, index) : -1;
    if (s >= 0) m->items[static_cast<size_t>(s)].check = inCheck;
}

void XPLMCheckMenuItemState(XPLMMenuID inMenu, int index, XPLMMenuCheck* outCheck) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCheckMenuItemState);
    Menu* m = fromId(inMenu);
    const int s = m ? slot(m, index) : -1;
    if (s >= 0 && outCheck) *outCheck = m->items[static_cast<size_t>(s)].check;
}

void XPLMEnableMenuItem(XPLMMenuID inMenu, int index, int enabled) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEnableMenuItem);
    Menu* m = fromId(inMenu);
    const int s = m ? slot(m, index) : -1;
    if (s >= 0) m->items[static_cast<size_t>(s)].enabled = enabled != 0;
}

void XPLMRemoveMenuItem(XPLMMenuID inMenu, int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMRemoveMenuItem);
    Menu* m = fromId(inMenu);
    const int s = m ? slot(m, inIndex) : -1;
    if (s < 0) return;
    if (Menu* sub = m->items[static_cast<size_t>(s)].submenu) destroy(sub);
    m->items.erase(m->items.begin() + s);
}
