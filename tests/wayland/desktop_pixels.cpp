// The colours of desktop points, as the wlroots capture grabs the desktop: how the tests see
// the screen of a compositor that no other tool here can read (labwc). One whole-desktop grab,
// then one RRGGBB (upper case) per point, separated by spaces, on stdout. Status 1 when the
// compositor or the grab fails, 2 for a point outside the desktop.
//
//     qv_desktop_pixels X,Y...
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/providers/capture_provider.h"
#include "platform/wayland/screen_wayland.h"
#include "tests/capture/bmp_reading.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string detail;
    if (platform::wayland::connect(detail) != platform::wayland::ConnectResult::Ready) {
        std::fprintf(stderr, "qv_desktop_pixels: %s\n", detail.c_str());
        return 1;
    }
    platform::session::installCapture(platform::wayland::captureProvider());
    Monitors monitors;
    enumerateMonitors(monitors, nullptr);
    const DesktopExtent& desktop = monitors.desktopExtent;
    const BmpImage bmp = grabDesktop(desktop, 32);
    const testbmp::BmpView view(bmp);
    if (!view.hasHeaders()) {
        std::fprintf(stderr, "qv_desktop_pixels: the grab failed\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2 || x < desktop.left || x >= desktop.right ||
            y < desktop.top || y >= desktop.bottom) {
            std::fprintf(stderr, "qv_desktop_pixels: %s is no point of the desktop\n", argv[i]);
            return 2;
        }
        std::printf("%s%06X", i > 1 ? " " : "", view.pixel(x - desktop.left, y - desktop.top));
    }
    std::printf("\n");
    platform::session::installCapture(nullptr);
    platform::wayland::disconnect();
    return 0;
}
