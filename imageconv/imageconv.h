// The image-file converter: three file-to-file operations with integer results. Each checks
// its arguments, then reads and decodes the source, and only then writes the target, so
// with -7, -1 and -3 the target is not touched. Paths are UTF-8 on every platform.
#pragma once

#include <string>

namespace imageconv {

constexpr int kOk = 1;
constexpr int kSourceMissing = -1;
constexpr int kSourceUnreadable = -3;
constexpr int kTargetFailed = -4;
constexpr int kBadArguments = -7;

// Baseline JFIF; quality 1 ... 100, smoothing 0 ... 100.
int convertToJpeg(const std::string& source, const std::string& target, bool grayscale, int quality,
                  bool optimize, int smoothing);
// 24-bit BMP, bottom-up, no colour table.
int convertToBmp(const std::string& source, const std::string& target);
// 8-bit RGB PNG, Adam7; bitDepth must be 24.
int convertToPng(const std::string& source, const std::string& target, int bitDepth);

// Why the last conversion on this thread failed (the reader's reason, libjpeg's or libpng's
// own message, or the failing file operation); empty after a success. For debugging only:
// the result code is the interface.
std::string lastError();

} // namespace imageconv
