// The installed provider tables, and the screen seam of platform/screen.h passed on to the
// capture table.
#include "platform/providers/capture_provider.h"

namespace platform::session {

namespace {
// Holds one pointer for each table and forwards the screen functions to the capture table. The
// pointer is looked up on every call, so a replacement counts from the next call on. Without a
// table, or where its entry is null, the forwarding functions do nothing or return 0 or false.
const CaptureProvider* gCapture = nullptr;
const HotkeyProvider* gHotkeys = nullptr;
} // namespace

// Only the address is kept; passing null takes the table out again.
void installCapture(const CaptureProvider* provider) {
    gCapture = provider;
}
void installHotkeys(const HotkeyProvider* provider) {
    gHotkeys = provider;
}
const CaptureProvider* installedCapture() {
    return gCapture;
}
const HotkeyProvider* installedHotkeys() {
    return gHotkeys;
}

void noteScreenChanged() {
    // The entry is optional, so a table without it is passed over silently.
    if (gCapture && gCapture->screenChanged)
        gCapture->screenChanged();
}

} // namespace platform::session

namespace platform {

void enumerateScreens(ScreenReport report, void* context) {
    const session::CaptureProvider* p = session::installedCapture();
    if (p && p->enumerateScreens)
        p->enumerateScreens(report, context);
}

int32_t currentDisplayBitCount() {
    const session::CaptureProvider* p = session::installedCapture();
    return p && p->displayBitCount ? p->displayBitCount() : 0;
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    const session::CaptureProvider* p = session::installedCapture();
    return p && p->copyScreenArea && p->copyScreenArea(left, top, block);
}

} // namespace platform
