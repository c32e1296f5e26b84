// The shell: the temporary folder, writing a file, opening a web address, and the save-file
// dialog 通用对话框1. Paths and texts are UTF-8; the Windows backend converts at each call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The user's private folder for temporary files, ending in a path separator; empty when it
// cannot be named.
std::string temporaryFolder();

// Creates the file or truncates an existing one, writes the bytes, closes it; the file is
// not shared while it is open. A symbolic link in the file's place is never followed. True
// on success.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Opens the address in the user's default web browser; failures are not reported.
void openWebAddress(std::string_view url);

struct SaveDialogSettings {
    std::string filter;           // "name|pattern|name|pattern|..."
    int filterIndex = 1;          // the entry selected when it opens, from 1
    std::string defaultExtension; // ".jpg"
    std::string fileName;         // initial full path; the chosen path after OK
    bool overwritePrompt = true;  // ask before replacing an existing file
    bool pathMustExist = true;    // the chosen folder must exist
    bool hideReadOnly = true;     // no read-only check box
};

// Shows the save dialog modally. True when closed with OK (settings.fileName then holds the
// full path chosen); false otherwise, with settings untouched.
bool showSaveDialog(SaveDialogSettings& settings);

} // namespace platform
