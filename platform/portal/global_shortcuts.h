// The global hotkey through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts, over QtDBus), for desktops where a program
// cannot grab keys itself (GNOME, KDE, Hyprland): each registration is one portal session
// that binds the shortcut "capture" with the combination as its preferred trigger, and the
// portal's Activated signal for it is a press of the hotkey.
#pragma once

#include "platform/providers/capture_provider.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace platform::portal {

// The shortcut's preferred trigger in the portal's notation ("CTRL+ALT+j") for Ctrl/Alt
// `modifiers` (platform/hotkey.h) and a letter's or digit's virtual-key code; empty for
// any other key.
QString preferredTrigger(uint32_t modifiers, uint32_t virtualKey);

// The portal's hotkey provider for the life of the object, where the session bus has a
// portal that offers GlobalShortcuts; the owner installs provider() in the hotkey seam while
// it lives.
class PortalShortcuts {
public:
    PortalShortcuts();
    // Withdraws what still waits for the desktop and closes the sessions still open.
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    // nullptr where the desktop offers no GlobalShortcuts.
    const session::HotkeyProvider* provider() const;

    struct State;

private:
    std::unique_ptr<State> state_; // none where the desktop offers no GlobalShortcuts
};

} // namespace platform::portal
