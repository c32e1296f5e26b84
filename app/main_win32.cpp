// The Windows program's way in. It reads no command line: the viewer builds its window and
// runs the event loop until the window is closed.
#include "viewer/main_window.h"

#include <windows.h>

#include <objbase.h>

namespace {

// The save dialog and ShellExecuteW may load shell extensions, which want the GUI thread in
// a single-threaded COM apartment for the whole run.
class ComApartment {
public:
    ComApartment()
        : entered_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (entered_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool entered_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const ComApartment com;
    return runViewer();
}
