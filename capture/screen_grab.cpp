// Grabbing a screen area into a bitmap info block and packing it as a BMP file.
#include "capture/screen_grab.h"

#include "platform/screen.h"

#include <algorithm>

int32_t displayBitCount() {
    return platform::currentDisplayBitCount();
}

BmpImage makeBmpImage(const BitmapInfoBlock& block) {
    // Only the 14 header bytes are zeroed: the block is appended into reserved room, so a
    // whole-desktop picture is written once instead of zeroed and then overwritten.
    BmpImage image;
    image.reserve(kFileHeaderBytes + block.size());
    image.resize(kFileHeaderBytes);
    image[0] = 0x42; // "BM"
    image[1] = 0x4D;
    putLE32(&image[2], static_cast<uint32_t>(kFileHeaderBytes + block.size()));
    // bytes 6 ... 9: the two reserved words stay 0
    putLE32(&image[10],
            static_cast<uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + colourTableBytes(block)));
    image.insert(image.end(), block.begin(), block.end());
    return image;
}

namespace {

// The common path of both grabs: the area of `width` x `height` whose top-left corner is
// the virtual-screen point (left, top).
ByteBuffer grabArea(int32_t left, int32_t top, int32_t width, int32_t height, int32_t bitCount) {
    if (bitCount == 0)
        bitCount = displayBitCount();
    if (!isSupportedBitCount(bitCount))
        return ByteBuffer{0x00};

    BitmapInfoBlock block;
    buildInfoBlock(width, height, bitCount, block);
    if (block.empty() || width <= 0 || height <= 0)
        return {};
    if (!platform::copyScreenArea(left, top, block))
        return {};
    return makeBmpImage(block);
}

} // namespace

ByteBuffer grabMonitor(const MonitorRect& monitor, int32_t bitCount) {
    // Exactly the monitor's own rectangle, wherever it lies on the desktop.
    return grabArea(monitor.left, monitor.top, monitor.width, monitor.height, bitCount);
}

ByteBuffer grabDesktop(int32_t bitCount) {
    return grabArea(desktopExtent.left, desktopExtent.top, desktopExtent.width(),
                    desktopExtent.height(), bitCount);
}
