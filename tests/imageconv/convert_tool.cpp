// A command-line front to the converter for the ImageMagick test:
//   imageconv_tool jpg|gray-jpg|bmp|png SOURCE TARGET
// prints the converter's result and exits 0 only when it is 1.
#include "imageconv/imageconv.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s jpg|gray-jpg|bmp|png SOURCE TARGET\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1];
    int result = 0;
    if (format == "jpg")
        result = imageconv::convertToJpeg(argv[2], argv[3], false, 100, true, 0);
    else if (format == "gray-jpg")
        result = imageconv::convertToJpeg(argv[2], argv[3], true, 100, true, 0);
    else if (format == "bmp")
        result = imageconv::convertToBmp(argv[2], argv[3]);
    else if (format == "png")
        result = imageconv::convertToPng(argv[2], argv[3], 24);
    std::printf("%d\n", result);
    if (result != imageconv::kOk)
        std::fprintf(stderr, "%s\n", imageconv::lastError().c_str());
    return result == imageconv::kOk ? 0 : 1;
}
