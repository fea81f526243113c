// The order of the custom scenery packs. The simulator shows, of two packs that describe
// one airport, the pack listed earlier in Custom Scenery/scenery_packs.ini; it does not
// load packs marked SCENERY_PACK_DISABLED there. The airport index keeps the last write for
// an ident, so the packs are indexed from the lowest priority to the highest.
#pragma once

#include <string>
#include <vector>

// The pack folder names of `listed` (as the host lists Custom Scenery) in the order to index
// them, given the path of scenery_packs.ini:
// - without that file, `listed` as it is;
// - with it, the packs it names (SCENERY_PACK "Custom Scenery/<name>/") from its last line
//   to its first, after the packs it does not name at all, which the simulator ranks above
//   the others (it puts newly found packs at the top of the file). Disabled packs and
//   lines naming no listed folder (the global airports, packs elsewhere) are left out.
std::vector<std::string> SceneryPacks_IndexOrder(const std::vector<std::string>& listed, const std::string& iniPath);
