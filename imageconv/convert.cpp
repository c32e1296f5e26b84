// The converter's three operations: arguments, then the source read and decoded, then the
// target encoded in memory and written. Nothing touches the target before the picture is
// fully encoded, and the target is replaced only by a complete file, so every failure
// leaves an existing target as it was.
#include "imageconv/imageconv.h"

#include "imageconv/bmp_reader.h"
#include "imageconv/encoders.h"
#include "imageconv/file_io.h"

#include <exception>
#include <utility>

namespace imageconv {
namespace {

thread_local std::string lastErrorText;

int failWith(int code, std::string why) {
    lastErrorText = std::move(why);
    return code;
}

// A path is missing when it is empty; one with a NUL inside would name another file.
bool usablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

template <typename Encode>
int convert(const std::string& source, const std::string& target, Encode encode) {
    int failure = kSourceUnreadable; // what running out of memory means at this stage
    try {
        std::vector<uint8_t> file;
        std::string error;
        switch (readSourceFile(source, file, error)) {
        case SourceRead::Missing:
            return failWith(kSourceMissing, std::move(error));
        case SourceRead::Unreadable:
            return failWith(kSourceUnreadable, std::move(error));
        case SourceRead::Ok:
            break;
        }
        BgrImage image;
        const char* why = nullptr;
        if (!decodeBmp(std::move(file), image, why))
            return failWith(kSourceUnreadable, std::string("source: ") + why);

        failure = kTargetFailed;
        OutputBytes encoded;
        if (!encode(image, encoded, error))
            return failWith(kTargetFailed, std::move(error));
        if (!writeFileReplacing(target, encoded.view(), error))
            return failWith(kTargetFailed, std::move(error));
        lastErrorText.clear();
        return kOk;
    } catch (const std::exception& e) {
        return failWith(failure, e.what());
    }
}

} // namespace

int convertToJpeg(const std::string& source, const std::string& target, bool grayscale, int quality,
                  bool optimize, int smoothing) {
    if (!usablePath(source) || !usablePath(target) || quality < 1 || quality > 100 ||
        smoothing < 0 || smoothing > 100)
        return failWith(kBadArguments, "invalid arguments");
    const JpegSettings settings{grayscale, quality, optimize, smoothing};
    return convert(source, target, [&](const BgrImage& image, OutputBytes& out, std::string& e) {
        return encodeJpeg(image, settings, out, e);
    });
}

int convertToBmp(const std::string& source, const std::string& target) {
    if (!usablePath(source) || !usablePath(target))
        return failWith(kBadArguments, "invalid arguments");
    return convert(source, target, encodeBmp24);
}

int convertToPng(const std::string& source, const std::string& target, int bitDepth) {
    if (!usablePath(source) || !usablePath(target) || bitDepth != 24)
        return failWith(kBadArguments, "invalid arguments");
    return convert(source, target, encodePng);
}

std::string lastError() {
    return lastErrorText;
}

} // namespace imageconv
