// Screen grabs: one monitor or the whole desktop, at the display's colour depth, packed as
// a complete BMP file in memory.
#pragma once

#include "bmpformat/bmp_bytes.h"
#include "capture/bitmap_info.h"
#include "capture/monitor_table.h"

// An in-memory BMP file: the 14-byte file header followed by a bitmap info block. Its bytes
// are those of a ByteBuffer; only its growth leaves new bytes uninitialised, and its pixel
// rows lie on a 16-byte boundary (bmpformat/bmp_bytes.h).
using BmpImage = bmpformat::BmpBytes;

constexpr int32_t kFileHeaderBytes = 14;

// The colour depth of the current display settings (0 when they cannot be read).
int32_t displayBitCount();

// bitCount 0 means the display's current depth. An unsupported depth gives the one-byte
// buffer {0x00} without touching the screen; a grab that cannot be made gives an empty
// buffer. The caller owns the result.
BmpImage grabMonitor(const MonitorRect& monitor, int32_t bitCount = 0);
// The whole desktop: the rectangle of the extent.
BmpImage grabDesktop(const DesktopExtent& desktop, int32_t bitCount = 0);

// Puts the 14-byte BMP file header in front of the block.
BmpImage makeBmpImage(BlockBytes block);
