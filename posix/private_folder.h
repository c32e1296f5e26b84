// The user's private folders: the one for temporary files, and the making of a folder for
// state kept between runs. The program's intermediate file has a fixed name, so its folder
// must be one no other user can place anything in: a shared /tmp would let another user put
// a symbolic link there first and have the program overwrite a file of its choosing.
#pragma once

#include <string>

namespace posix {

// $XDG_RUNTIME_DIR when it is a real folder of this user's that nobody else can enter;
// else "quenvale" in the user's cache ($XDG_CACHE_HOME, else ~/.cache), made with mode
// 0700 or closed to others if it exists. Ends in '/'; empty when no such folder can be had.
std::string privateTemporaryFolder();

// Makes `folder` and its missing parents, each with mode 0700. A folder that exists is taken
// as it is; false (`error` says why) when a part is not a folder, a symbolic link in the
// place of the nearest existing one included, which is never followed.
bool makePrivateFolders(const std::string& folder, std::string& error);

} // namespace posix
