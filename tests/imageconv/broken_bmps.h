// Malformed BMP files, each made from a valid fixture by one change, and the crash corpus:
// the cases that every reader of BMP bytes (the layout parser, the converter, the fake, Qt
// and Win32 canvases) is run against. Each case names what the layout parser answers; the
// cases it lets through are wrong only in their pixels, and each reader's test says what
// that reader makes of them.
#pragma once

#include "bmpformat/bmp_layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct Broken {
    const char* name;
    bmpformat::Refusal parser; // None: the layout is sound, the pixels are not
    std::function<std::vector<uint8_t>()> make;
};

const std::vector<Broken>& brokenBmps();

// The files of tests/imageconv/corpus: inputs that once crashed or misled a reader, and
// hand-made malformed ones. A file named "ok-*" is a valid picture.
struct CorpusFile {
    std::string name;
    std::vector<uint8_t> bytes;
    bool valid() const { return name.rfind("ok-", 0) == 0; }
};

std::vector<CorpusFile> crashCorpus();

} // namespace fixture
