// Where each monitor stream of the ScreenCast portal lies on the desktop. Pure code: tested
// without a portal.
#pragma once

#include "platform/portal/screencast_portal.h"

#include <cstdint>
#include <vector>

namespace platform::portal {

struct ScreenGeometry {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The desktop positions of the streams, in the portal's order. A stream with a position
// keeps it. A desktop that leaves positions out (KDE before 6.6) still gives each stream's
// size: such a stream takes the place of the first of the toolkit's screens (in their
// order) of the same size not taken yet, and where none fits it goes right of everything
// placed so far, so that monitors never overlap.
std::vector<ScreenGeometry> placeStreams(const std::vector<PortalStream>& streams,
                                         const std::vector<ScreenGeometry>& screens);

} // namespace platform::portal
