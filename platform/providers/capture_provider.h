// The Linux program's capture side, chosen at run time: one table for the screen (monitors,
// depth, the copy of an area) and one for the global hotkey, each filled by the provider
// that fits the session (X11, a wlroots Wayland compositor, the desktop portal) and installed
// once by the session above them (platform/linux). The seam's functions (platform/screen.h,
// the hotkey primitives of platform/common/backend.h) go through them, so one binary serves
// every kind of session; the core never knows which.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::session {

struct CaptureProvider {
    const char* name = "";
    void (*enumerateScreens)(ScreenReport report, void* context) = nullptr;
    int32_t (*displayBitCount)() = nullptr;
    bool (*copyScreenArea)(int32_t left, int32_t top, std::span<uint8_t> block) = nullptr;
    // The program's own window or menu has just gone off the screen, as the display server
    // has confirmed (may be null): a provider whose pictures arrive later than the screen
    // changes takes, for its next grab, pictures made after now.
    void (*screenChanged)() = nullptr;
};

struct HotkeyProvider {
    const char* name = "";
    bool (*registerHotkey)(int32_t id, uint32_t modifiers, uint32_t virtualKey) = nullptr;
    bool (*unregisterHotkey)(int32_t id) = nullptr;
    // The desktop's words for the combination it bound, nullopt once it withdrew it (may be
    // null: the combination asked for).
    std::optional<std::string> (*trigger)(int32_t id) = nullptr;
};

// Installs the tables (not copied: they live as long as the process, or until replaced).
// Until a table is installed the screen has no monitors, depth 0 and no copy, and no hotkey
// can be registered: the failures the core already handles.
void installCapture(const CaptureProvider* provider);
void installHotkeys(const HotkeyProvider* provider);
const CaptureProvider* installedCapture();
const HotkeyProvider* installedHotkeys();

// Passes the going of the program's own window or menu on to the installed capture.
void noteScreenChanged();

} // namespace platform::session
