// "复制到剪辑版": the canvas picture becomes a screen-compatible bitmap that is handed to
// the clipboard. Nothing is reported, whatever happens.
#include "export/export.h"

#include "platform/canvas.h"
#include "platform/clipboard.h"

#include <cstdint>
#include <vector>

namespace {

// Holds the bitmap until the clipboard takes it over; one that was not taken over is
// destroyed on the way out.
class OwnedClipboardBitmap {
public:
    explicit OwnedClipboardBitmap(platform::ClipboardBitmap* bitmap) : bitmap_(bitmap) {}
    ~OwnedClipboardBitmap() { platform::destroyClipboardBitmap(bitmap_); }
    OwnedClipboardBitmap(const OwnedClipboardBitmap&) = delete;
    OwnedClipboardBitmap& operator=(const OwnedClipboardBitmap&) = delete;

    platform::ClipboardBitmap* get() const { return bitmap_; }
    void handedOver() { bitmap_ = nullptr; }

private:
    platform::ClipboardBitmap* bitmap_;
};

} // namespace

void copyToClipboard() {
    const std::vector<uint8_t> picture = platform::takeCanvasPicture();
    OwnedClipboardBitmap bitmap(platform::makeClipboardBitmap(picture.data(), picture.size()));

    // Opening, emptying and closing are not checked: when another program holds the
    // clipboard open they all fail, and so does the hand-over, which is the one result that
    // matters (it decides who destroys the bitmap).
    platform::openClipboard();
    platform::emptyClipboard();
    if (platform::setClipboardBitmap(bitmap.get()))
        bitmap.handedOver();
    platform::closeClipboard();
}
