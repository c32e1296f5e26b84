// The installed window-system table of native_window_qt.h.
#include "platform/qt/native_window_qt.h"

#include <QWidget>

namespace platform::qt {

namespace {

const NativeWindow kPlain{
    [](unsigned long, std::chrono::milliseconds) -> std::optional<FrameExtents> {
        return FrameExtents{};
    },
    [](unsigned long) -> std::optional<FrameExtents> { return std::nullopt; },
    [](QWidget* window, std::chrono::milliseconds) { window->hide(); },
    [] {},
};

const NativeWindow* gNativeWindow = &kPlain;

} // namespace

void useNativeWindow(const NativeWindow* nativeWindow) {
    gNativeWindow = nativeWindow ? nativeWindow : &kPlain;
}

const NativeWindow& nativeWindow() {
    return *gNativeWindow;
}

} // namespace platform::qt
