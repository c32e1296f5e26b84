// The clipboard on Win32: a device-dependent bitmap made with CreateDIBitmap against the
// screen from the canvas picture's BMP bytes, handed over as CF_BITMAP with the main window
// as the clipboard's owner.
#include "platform/clipboard.h"

#include "platform/win32/bmp_file_win32.h"
#include "platform/win32/gdi_handles.h"
#include "platform/win32/main_window_win32.h"

#include <windows.h>

struct platform::ClipboardBitmap {
    win32::Bitmap bitmap;
};

namespace platform {

namespace {

// Whether this program has the clipboard open now. Windows takes data only from the thread
// that opened the clipboard; Wine's server takes it from any thread while some program has
// the clipboard open, so a copy whose open failed would slip its bitmap into the other
// program's clipboard. The bitmap is handed over only between our own open and close.
bool clipboardOpenedHere = false;

} // namespace

ClipboardBitmap* makeClipboardBitmap(const uint8_t* bmp, size_t size) {
    const std::optional<win32::DibParts> parts = win32::readBmpFile(bmp, size);
    if (!parts)
        return nullptr;
    const win32::WindowDC screen(nullptr);
    if (!screen)
        return nullptr;
    // In the display's own format, with the picture's pixels.
    win32::Bitmap bitmap(CreateDIBitmap(screen.get(), &parts->bitmapInfo()->bmiHeader, CBM_INIT,
                                        parts->pixels, parts->bitmapInfo(), DIB_RGB_COLORS));
    if (!bitmap)
        return nullptr;
    return new ClipboardBitmap{std::move(bitmap)};
}

void destroyClipboardBitmap(ClipboardBitmap* bitmap) {
    delete bitmap;
}

bool openClipboard() {
    clipboardOpenedHere = OpenClipboard(win32::mainWindowHandle()) != 0;
    return clipboardOpenedHere;
}

bool emptyClipboard() {
    return EmptyClipboard() != 0;
}

bool setClipboardBitmap(ClipboardBitmap* bitmap) {
    if (!bitmap || !clipboardOpenedHere)
        return false;
    if (!SetClipboardData(CF_BITMAP, bitmap->bitmap.get()))
        return false;
    // The clipboard owns the bitmap now; only the program's wrapper around it goes.
    bitmap->bitmap.release();
    delete bitmap;
    return true;
}

bool closeClipboard() {
    clipboardOpenedHere = false;
    return CloseClipboard() != 0;
}

} // namespace platform
