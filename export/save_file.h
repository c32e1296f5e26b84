// Saving the canvas picture: the pieces of saveToFile that tests reach directly.
#pragma once

#include <string>
#include <string_view>

// The extension that chooses the file format: everything after the last "." of the whole
// path (folder names included), the whole path when there is no ".", empty when the path
// ends with ".".
std::string_view chosenExtension(std::string_view path);

// saveToFile with the dialog's remembered path held by the caller: the dialog opens with
// it, and every OK replaces it. saveToFile keeps one for the whole run.
void saveToFile(std::string& rememberedPath);
