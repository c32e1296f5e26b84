// The ScreenCast portal's restore token: the one piece of state the program keeps between
// runs (on the portal path only), so that a later start gets the monitors chosen before
// without the desktop asking again. Kept in the user's state folder, readable by the user
// alone, replaced as a whole (never half-written), never through a symbolic link.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::portal {

// Reads a variable of the environment; nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// $XDG_STATE_HOME/quenvale/screencast-restore-token, or ~/.local/state/... where
// XDG_STATE_HOME is unset or not an absolute path (as the XDG base directory rules say);
// empty when neither it nor HOME is usable.
std::string restoreTokenPath(const EnvironmentReader& read);

// The stored token; nullopt when there is none, or the file is not a regular file of this
// user, or is a symbolic link, or holds anything but one short line of printable ASCII.
std::optional<std::string> readRestoreToken(const std::string& path);

// Replaces the stored token: the folders made 0700 where missing, the token written to a
// new 0600 file beside it and renamed over the old one. Refused (false, `error` says why,
// nothing changed) when the file or its folder is a symbolic link, or the token is not
// one short line of printable ASCII.
bool writeRestoreToken(const std::string& path, const std::string& token, std::string& error);

} // namespace platform::portal
