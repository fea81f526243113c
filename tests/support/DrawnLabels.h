// The strings the plugin drew in the last frame under the simulated host, found by their
// exact text and clicked in their middle, as a user clicks a label or button.
#pragma once

#include <string>

#include "xpsim/Host.h"

namespace testsupport {

// The last recorded string that matches exactly; null when none was drawn.
inline const xpsim::DrawnText* drawnLabel(const std::string& text) {
    const xpsim::DrawnText* found = nullptr;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text == text) found = &t;
    return found;
}

// A click in the middle of the label; false when it was not drawn or no window took it.
inline bool clickLabel(const std::string& text) {
    const xpsim::DrawnText* t = drawnLabel(text);
    return t != nullptr && xpsim::click(t->x + t->width / 2, t->y + t->height / 2);
}

}  // namespace testsupport
