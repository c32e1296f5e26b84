// The user's private folder for temporary files. The program's intermediate file has a
// fixed name, so its folder must be one no other user can place anything in: a shared /tmp
// would let another user put a symbolic link there first and have the program overwrite a
// file of its choosing.
#pragma once

#include <string>

namespace posix {

// $XDG_RUNTIME_DIR when it is a real folder of this user's that nobody else can enter;
// else "quenvale" in the user's cache ($XDG_CACHE_HOME, else ~/.cache), made with mode
// 0700 or closed to others if it exists. Ends in '/'; empty when no such folder can be had.
std::string privateTemporaryFolder();

} // namespace posix
