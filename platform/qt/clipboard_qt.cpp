// The clipboard of platform/clipboard.h on Qt. X has no clipboard to open or close: the
// program owns the CLIPBOARD selection once it sets an image, and Qt serves that image to
// whoever asks (image/png, image/bmp, ...) for as long as the program runs or until another
// program takes the selection. Opening and closing only keep the Windows order of calls
// meaningful: a bitmap is handed over only between them.
#include "platform/clipboard.h"

#include "platform/qt/picture_qt.h"

#include <QClipboard>
#include <QGuiApplication>

struct platform::ClipboardBitmap {
    QImage image;
};

namespace platform {

namespace {

bool clipboardOpen = false;

} // namespace

ClipboardBitmap* makeClipboardBitmap(const uint8_t* bmp, size_t size) {
    QImage image = qt::decodePicture(bmp, size);
    if (image.isNull())
        return nullptr;
    return new ClipboardBitmap{std::move(image)};
}

void destroyClipboardBitmap(ClipboardBitmap* bitmap) {
    delete bitmap;
}

bool openClipboard() {
    if (clipboardOpen || !QGuiApplication::clipboard())
        return false;
    clipboardOpen = true;
    return true;
}

bool emptyClipboard() {
    // Setting the image replaces whatever the selection held; clearing it first would only
    // give the selection away and take it back.
    return clipboardOpen;
}

bool setClipboardBitmap(ClipboardBitmap* bitmap) {
    if (!clipboardOpen || !bitmap)
        return false;
    QGuiApplication::clipboard()->setImage(bitmap->image, QClipboard::Clipboard);
    // The clipboard keeps its own (shared) copy of the image: the bitmap is done with.
    delete bitmap;
    return true;
}

bool closeClipboard() {
    const bool wasOpen = clipboardOpen;
    clipboardOpen = false;
    return wasOpen;
}

} // namespace platform
