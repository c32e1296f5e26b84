// The clipboard and the screen-compatible bitmap it takes over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct ClipboardBitmap; // owned by the program until setClipboardBitmap succeeds

// A bitmap in the display's own format made from BMP file bytes; nullptr on failure.
ClipboardBitmap* makeClipboardBitmap(const uint8_t* bmp, size_t size);
// Destroys a bitmap the program still owns; nullptr does nothing.
void destroyClipboardBitmap(ClipboardBitmap* bitmap);

bool openClipboard(); // the main window as owner
bool emptyClipboard();
// Puts the bitmap on the clipboard (CF_BITMAP on Windows). On success the clipboard owns
// the bitmap from then on. nullptr fails without touching the clipboard.
bool setClipboardBitmap(ClipboardBitmap* bitmap);
bool closeClipboard();

} // namespace platform
