// The window-system table of an X11 session (native_window_qt.h): platform/x11's window
// helpers, with the screen's refresh rate that only Qt knows.
#pragma once

#include "platform/qt/native_window_qt.h"

namespace platform::qt::x11window {

const NativeWindow* nativeWindow();

} // namespace platform::qt::x11window
