// How long the desktop may still show a window after the program hid it: desktops animate a
// window going away (GNOME fades it for 150 ms, KWin for about as long, scaled by its
// animation speed), and a grab must come after the animation. The desktop's own settings,
// (the portal's Settings interface hands them out) say whether it animates. Pure code.
#pragma once

#include <chrono>
#include <optional>

namespace platform::portal {

// From GNOME's org.gnome.desktop.interface enable-animations and KDE's kdeglobals
// AnimationDurationFactor (0 for none, 1 normal, larger slower), where the desktop gives
// them: none where both say there is no animation or neither is given (the desktop then
// offers no such setting to go by), else the fade's length with room to spare, scaled by
// KDE's factor, at most a second.
std::chrono::milliseconds windowAnimationAllowance(std::optional<bool> gnomeAnimations,
                                                   std::optional<double> kdeFactor);

} // namespace platform::portal
