// Placing the portal's streams on the desktop (stream_placement.h).
#include "platform/portal/stream_placement.h"

#include <algorithm>

namespace platform::portal {

std::vector<ScreenGeometry> placeStreams(const std::vector<PortalStream>& streams,
                                         const std::vector<ScreenGeometry>& screens) {
    std::vector<ScreenGeometry> placed;
    std::vector<bool> taken(screens.size(), false);
    int32_t rightEdge = 0;
    for (const ScreenGeometry& s : screens)
        rightEdge = std::max(rightEdge, s.x + s.width);
    // Streams that carry a position claim the screen at that place first.
    for (const PortalStream& stream : streams)
        if (stream.hasPosition)
            for (size_t i = 0; i < screens.size(); ++i)
                if (!taken[i] && screens[i].x == stream.x && screens[i].y == stream.y) {
                    taken[i] = true;
                    break;
                }
    for (const PortalStream& stream : streams) {
        ScreenGeometry g{stream.x, stream.y, stream.hasSize ? stream.width : 0,
                         stream.hasSize ? stream.height : 0};
        if (!stream.hasPosition) {
            bool found = false;
            for (size_t i = 0; i < screens.size() && !found; ++i)
                if (!taken[i] && stream.hasSize && screens[i].width == stream.width &&
                    screens[i].height == stream.height) {
                    taken[i] = true;
                    g.x = screens[i].x;
                    g.y = screens[i].y;
                    found = true;
                }
            if (!found) {
                g.x = rightEdge;
                g.y = 0;
            }
        }
        rightEdge = std::max(rightEdge, g.x + g.width);
        placed.push_back(g);
    }
    return placed;
}

} // namespace platform::portal
