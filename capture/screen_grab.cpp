// Grabbing a screen area into a bitmap info block and packing it as a BMP file.
#include "capture/screen_grab.h"

#include "bmpformat/bmp_headers.h"
#include "platform/screen.h"

#include <cstring>

int32_t displayBitCount() {
    return platform::currentDisplayBitCount();
}

namespace {

// The 14 bytes of the file header for a block of `blockBytes` bytes with a colour table of
// `tableBytes` bytes.
void writeFileHeader(uint8_t* at, size_t blockBytes, int32_t tableBytes) {
    bmpformat::writeFileHeader(
        std::span<uint8_t>(at, kFileHeaderBytes),
        static_cast<uint32_t>(kFileHeaderBytes + blockBytes),
        static_cast<uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + tableBytes));
}

} // namespace

BmpImage makeBmpImage(BlockBytes block) {
    // Made at its full size without zeroing, then written once: header, then the block.
    BmpImage image(kFileHeaderBytes + block.size());
    writeFileHeader(image.data(), block.size(), colourTableBytes(block));
    if (!block.empty())
        std::memcpy(image.data() + kFileHeaderBytes, block.data(), block.size());
    return image;
}

namespace {

// The common path of both grabs: the area of `width` x `height` whose top-left corner is
// the virtual-screen point (left, top). The BMP file is made at its final size, headers
// and colour table are written into it, and the screen is copied straight into its pixel
// rows: each byte of the picture is written once, by the backend.
BmpImage grabArea(int32_t left, int32_t top, int32_t width, int32_t height, int32_t bitCount) {
    if (bitCount == 0)
        bitCount = displayBitCount();
    if (!isSupportedBitCount(bitCount))
        return BmpImage{0x00};

    const size_t blockBytes = infoBlockBytes(width, height, bitCount);
    if (blockBytes == 0)
        return {};
    BmpImage image(kFileHeaderBytes + blockBytes);
    const std::span<uint8_t> block(image.data() + kFileHeaderBytes, blockBytes);
    writeInfoBlockHead(width, height, bitCount, block);
    writeFileHeader(image.data(), blockBytes, colourTableBytes(block));
    if (!platform::copyScreenArea(left, top, block))
        return {};
    return image;
}

} // namespace

BmpImage grabMonitor(const MonitorRect& monitor, int32_t bitCount) {
    // Exactly the monitor's own rectangle, wherever it lies on the desktop.
    return grabArea(monitor.left, monitor.top, monitor.width, monitor.height, bitCount);
}

BmpImage grabDesktop(const DesktopExtent& desktop, int32_t bitCount) {
    return grabArea(desktop.left, desktop.top, desktop.width(), desktop.height(), bitCount);
}
