// The recording fake's clipboard: bitmaps decoded from BMP bytes and tracked while alive,
// and a clipboard that holds one bitmap (or another program's data), can be held open by
// another program, and releases its bitmap when emptied, as the real ones do.
#include "platform/fake/fake_export.h"

namespace {

bool isLive(const platform::ClipboardBitmap* bitmap) {
    return fake::clipboard().live.count(bitmap) != 0;
}

} // namespace

namespace fake {

ClipboardState& clipboard() {
    static ClipboardState state;
    return state;
}

void resetClipboard() {
    clipboard() = ClipboardState{};
}

} // namespace fake

namespace platform {

ClipboardBitmap* makeClipboardBitmap(const uint8_t* bmp, size_t size) {
    auto& c = fake::clipboard();
    std::optional<fake::Image> image = c.failMakes ? std::nullopt : fake::decodeBmp(bmp, size);
    if (!image) {
        c.calls.push_back("make failed");
        return nullptr;
    }
    auto bitmap = std::make_unique<ClipboardBitmap>();
    bitmap->image = std::move(*image);
    bitmap->serial = ++c.made;
    ClipboardBitmap* handle = bitmap.get();
    c.live.emplace(handle, std::move(bitmap));
    c.calls.push_back("make");
    return handle;
}

void destroyClipboardBitmap(ClipboardBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    auto& c = fake::clipboard();
    c.calls.push_back("destroy");
    if (bitmap == c.bitmap) {
        c.faults.push_back("destroyed the bitmap the clipboard owns");
        return;
    }
    if (c.live.erase(bitmap) == 0)
        c.faults.push_back("destroyed a bitmap that is not alive");
}

bool openClipboard() {
    auto& c = fake::clipboard();
    const bool ok = !c.heldByAnotherProgram && !c.openByUs;
    c.openByUs = c.openByUs || ok;
    c.calls.push_back(ok ? "open" : "open failed");
    return ok;
}

bool emptyClipboard() {
    auto& c = fake::clipboard();
    if (!c.openByUs) {
        c.calls.push_back("empty failed");
        return false;
    }
    // The clipboard releases what it held.
    if (c.bitmap != nullptr)
        c.live.erase(c.bitmap);
    c.bitmap = nullptr;
    c.foreignContent.clear();
    c.calls.push_back("empty");
    return true;
}

bool setClipboardBitmap(ClipboardBitmap* bitmap) {
    auto& c = fake::clipboard();
    if (!c.openByUs || bitmap == nullptr) {
        c.calls.push_back("set failed");
        return false;
    }
    if (!isLive(bitmap) || bitmap == c.bitmap) {
        c.faults.push_back("handed over a bitmap the program does not own");
        c.calls.push_back("set failed");
        return false;
    }
    // A format set again replaces the earlier data, which the clipboard releases.
    if (c.bitmap != nullptr)
        c.live.erase(c.bitmap);
    c.bitmap = bitmap;
    c.calls.push_back("set");
    return true;
}

bool closeClipboard() {
    auto& c = fake::clipboard();
    const bool ok = c.openByUs;
    c.openByUs = false;
    c.calls.push_back(ok ? "close" : "close failed");
    return ok;
}

} // namespace platform
