// The recording fake's message box: recorded, then its modal loop runs what the test
// scripted and the events waiting, as a real one would dispatch them.
#include "platform/common/backend.h"
#include "platform/fake/fake_internal.h"

namespace platform::backend {

void messageBox(std::string_view textUtf8, std::string_view captionUtf8, MessageIcon icon) {
    fake::WindowState& w = fake::window();
    fake::MessageBoxRecord box{std::string(textUtf8), std::string(captionUtf8), icon, w.shown};
    fake::detail::record("message box " + box.text);
    w.messageBoxes.push_back(box);
    if (w.whileMessageBoxOpen)
        w.whileMessageBoxOpen(box);
    fake::dispatchPending();
}

} // namespace platform::backend
