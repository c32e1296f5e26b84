// The canvas 画板2 on Win32: a child window that paints itself from a backing image, a 32-bit
// top-down DIB section of the canvas's size kept selected in a memory DC. A grab's BMP file
// is kept as its picture and drawn with StretchDIBits straight from its rows into the
// backing image (other pictures are DIB sections made from the bytes, drawn with
// StretchBlt), from which the visible canvas is repainted at once. The canvas picture is read
// straight from the DIB section's pixel memory.
#include "platform/canvas.h"

#include "platform/common/bmp24.h"
#include "platform/common/entry.h"
#include "platform/win32/bmp_file_win32.h"
#include "platform/win32/main_window_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

// A picture is either a DIB section of its own (loaded from bytes it could not keep) or the
// BMP file it took over, drawn with StretchDIBits straight from the file's own rows.
struct platform::Picture {
    win32::Bitmap dib;
    bmpformat::BmpBytes file;
    std::optional<win32::DibParts> parts; // where the rows of `file` lie
    int width = 0;
    int height = 0;
};

namespace win32 {

namespace {

HBITMAP makeTopDownDib(int width, int height, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row y at bits + y * width
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The backing image. It is never smaller than 1 x 1: the canvas always has a picture to hand
// out, a white one after the canvas has been shrunk to nothing.
class BackingImage {
public:
    BackingImage(int width, int height)
        : width_(std::max(width, 1)), height_(std::max(height, 1)), dc_(nullptr),
          dib_(makeTopDownDib(width_, height_, bits_)), selected_(dc_.get(), dib_.get()) {
        if (valid())
            std::memset(bits_, 0xFF, static_cast<size_t>(width_) * height_ * 4); // white
    }
    BackingImage(const BackingImage&) = delete;
    BackingImage& operator=(const BackingImage&) = delete;

    bool valid() const { return dc_ && dib_ && bits_ && selected_; }
    HDC dc() const { return dc_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // 0x??RRGGBB, top row first; call GdiFlush before reading what GDI drew.
    const uint32_t* pixels() const { return static_cast<const uint32_t*>(bits_); }

private:
    int width_;
    int height_;
    void* bits_ = nullptr;
    MemoryDC dc_;
    Bitmap dib_;
    SelectedObject selected_; // undone before the bitmap and the DC are deleted
};

std::unique_ptr<BackingImage>& canvasImage() {
    static std::unique_ptr<BackingImage> image;
    return image;
}

void paintCanvas(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    const RECT& r = paint.rcPaint;
    const BackingImage* image = canvasImage().get();
    // Outside the image (only while the window and the image disagree for a moment) the
    // canvas is white; GDI is never asked to copy from beyond the image's edges.
    const LONG right = image ? std::min<LONG>(r.right, image->width()) : r.left;
    const LONG bottom = image ? std::min<LONG>(r.bottom, image->height()) : r.top;
    if (right < r.right || bottom < r.bottom)
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (right > r.left && bottom > r.top)
        BitBlt(dc, r.left, r.top, right - r.left, bottom - r.top, image->dc(), r.left, r.top,
               SRCCOPY);
    EndPaint(window, &paint);
}

} // namespace

LRESULT CALLBACK canvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers everything from the backing image
    case WM_PAINT:
        paintCanvas(window);
        return 0;
    case WM_RBUTTONDOWN:
        if (mainWindowState().ready)
            platform::common::onRightButtonPressed(platform::Control::画板2);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void createCanvasImage(int width, int height) {
    auto image = std::make_unique<BackingImage>(width, height);
    canvasImage() = image->valid() ? std::move(image) : nullptr;
}

void resizeCanvasImage(int width, int height) {
    std::unique_ptr<BackingImage>& current = canvasImage();
    const bool nothingLeft = width <= 0 || height <= 0;
    if (current && !nothingLeft && current->width() == width && current->height() == height)
        return;
    auto resized = std::make_unique<BackingImage>(width, height);
    // Too large for memory: the canvas keeps its old image rather than none.
    if (!resized->valid())
        return;
    if (current && !nothingLeft)
        BitBlt(resized->dc(), 0, 0, std::min(width, current->width()),
               std::min(height, current->height()), current->dc(), 0, 0, SRCCOPY);
    current = std::move(resized);
}

void releaseCanvasImage() {
    canvasImage().reset();
}

} // namespace win32

namespace platform {

Picture* loadPicture(const uint8_t* bytes, size_t size) {
    const std::optional<win32::DibParts> parts = win32::readBmpFile(bytes, size);
    if (!parts)
        return nullptr;
    void* bits = nullptr;
    win32::Bitmap dib(
        CreateDIBSection(nullptr, parts->bitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits)
        return nullptr;
    std::memcpy(bits, parts->pixels, parts->pixelBytes);
    auto picture = std::make_unique<Picture>();
    picture->dib = std::move(dib);
    picture->width = parts->width;
    picture->height = parts->height;
    return picture.release();
}

Picture* loadPicture(bmpformat::BmpBytes&& bytes) {
    // Kept as they are: no DIB section of its own and no copy of the pixels. The parts point
    // into the file's heap block, which stays where it is when the vector is moved.
    auto picture = std::make_unique<Picture>();
    picture->file = std::move(bytes);
    picture->parts = win32::readBmpFile(picture->file.data(), picture->file.size());
    if (!picture->parts)
        return nullptr;
    picture->width = picture->parts->width;
    picture->height = picture->parts->height;
    return picture.release();
}

void unloadPicture(Picture* picture) {
    delete picture;
}

void drawPicture(Picture* picture, int x, int y, int width, int height, ScaleFilter filter) {
    const win32::BackingImage* image = win32::canvasImage().get();
    if (!picture || !image)
        return;
    const HDC target = image->dc();
    if (filter == ScaleFilter::Smooth) {
        SetStretchBltMode(target, HALFTONE);
        SetBrushOrgEx(target, 0, 0, nullptr); // HALFTONE needs the brush origin reset
    } else {
        SetStretchBltMode(target, COLORONCOLOR);
    }
    if (const auto& parts = picture->parts) {
        StretchDIBits(target, x, y, width, height, 0, 0, picture->width, picture->height,
                      parts->pixels, parts->bitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
    } else {
        win32::MemoryDC source(target);
        if (!source)
            return;
        win32::SelectedObject selected(source.get(), picture->dib.get());
        if (!selected)
            return;
        StretchBlt(target, x, y, width, height, source.get(), 0, 0, picture->width, picture->height,
                   SRCCOPY);
    }
    const HWND canvas = win32::controlHandle(Control::画板2);
    const RECT drawn{x, y, x + width, y + height};
    InvalidateRect(canvas, &drawn, FALSE);
    UpdateWindow(canvas);
}

std::vector<uint8_t> takeCanvasPicture() {
    const win32::BackingImage* image = win32::canvasImage().get();
    if (!image)
        return {};
    GdiFlush(); // GDI may still be drawing into the pixel memory
    return common::encodeBmp24(image->width(), image->height(), image->pixels(),
                               static_cast<size_t>(image->width()));
}

} // namespace platform
