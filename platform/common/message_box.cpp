// Message boxes: every one the program shows has the same caption, an OK button and no
// owner, and is modal to the whole program.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/window.h"

namespace platform {

void showMessageBox(std::string_view textUtf8, MessageIcon icon) {
    backend::messageBox(textUtf8, common::kMessageBoxCaption, icon);
}

} // namespace platform
