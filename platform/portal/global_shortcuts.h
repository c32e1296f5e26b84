// The global hotkey through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts, over QtDBus), for desktops where a program
// cannot grab keys itself (GNOME, KDE, Hyprland): each registration is one portal session
// that binds the shortcut "capture" with the combination as its preferred trigger, and the
// portal's Activated signal for it is a press of the hotkey.
#pragma once

#include "platform/linux/capture_provider.h"

#include <QString>

#include <cstdint>

namespace platform::portal {

// The shortcut's preferred trigger in the portal's notation ("CTRL+ALT+j") for Ctrl/Alt
// `modifiers` (platform/hotkey.h) and a letter's or digit's virtual-key code; empty for
// any other key.
QString preferredTrigger(uint32_t modifiers, uint32_t virtualKey);

// Installs the portal's hotkey provider for the life of the object, in place of the one
// installed before, when the session bus has a portal that offers GlobalShortcuts;
// otherwise leaves the installed provider alone.
class PortalShortcuts {
public:
    PortalShortcuts();
    // Closes the sessions still open and puts the earlier provider back.
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    bool installed() const { return installed_; }

private:
    bool installed_ = false;
    const session::HotkeyProvider* previous_ = nullptr;
};

} // namespace platform::portal
