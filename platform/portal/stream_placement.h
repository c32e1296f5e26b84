// Which monitor each stream of the ScreenCast portal shows. Pure code: tested without a
// portal.
#pragma once

#include "platform/portal/screencast_portal.h"

#include <cstdint>
#include <vector>

namespace platform::portal {

struct ScreenGeometry {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The toolkit's screen each stream shows, in the portal's order: an index into `screens`
// (the toolkit's screens, in the desktop's coordinates as the portal gives them), or -1.
// A stream with a position shows the screen whose top-left corner is there. A desktop that
// leaves positions out (KDE before 6.6) still gives each stream's size: such a stream shows
// the first screen, in the toolkit's order, of that size not taken yet. A stream left over
// shows the first screen not taken yet (desktops list their monitors in one order); with
// more streams than screens, the last ones show none.
std::vector<int> matchStreams(const std::vector<PortalStream>& streams,
                              const std::vector<ScreenGeometry>& screens);

} // namespace platform::portal
