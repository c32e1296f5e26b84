// The window-system table of a Wayland session (native_window_qt.h), over Qt's own Wayland
// connection.
#pragma once

#include "platform/qt/native_window_qt.h"

namespace platform::qt::waylandwindow {

const NativeWindow* nativeWindow();

} // namespace platform::qt::waylandwindow
