// Matching the portal's streams to the toolkit's screens (stream_placement.h).
#include "platform/portal/stream_placement.h"

#include <algorithm>
#include <functional>

namespace platform::portal {

std::vector<int> matchStreams(const std::vector<PortalStream>& streams,
                              const std::vector<ScreenGeometry>& screens) {
    std::vector<int> shown(streams.size(), -1);
    std::vector<bool> taken(screens.size(), false);
    // Each still unmatched stream that passes `test` takes the first free screen that fits.
    const auto claim =
        [&](const std::function<bool(const PortalStream&, const ScreenGeometry&)>& fits) {
            for (size_t i = 0; i < streams.size(); ++i)
                for (size_t j = 0; j < screens.size() && shown[i] < 0; ++j)
                    if (!taken[j] && fits(streams[i], screens[j])) {
                        taken[j] = true;
                        shown[i] = int(j);
                    }
        };
    claim([](const PortalStream& s, const ScreenGeometry& g) {
        return s.hasPosition && g.x == s.x && g.y == s.y;
    });
    claim([](const PortalStream& s, const ScreenGeometry& g) {
        return !s.hasPosition && s.hasSize && g.width == s.width && g.height == s.height;
    });
    claim([](const PortalStream&, const ScreenGeometry&) { return true; });
    return shown;
}

} // namespace platform::portal
