// The converter through real files: the result codes and what each leaves on disk, and the
// three output formats checked with independent readers.
#include "bmp_fixture.h"
#include "broken_bmps.h"
#include "reference_decoders.h"
#include "test_files.h"

#include "imageconv/imageconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

namespace fs = std::filesystem;
using fixture::Rgb;
using testfiles::readFile;
using testfiles::ScratchFolder;
using testfiles::writeFile;

enum class Format { Jpeg, Bmp, Png };

// The name appears only in the trace of a failing check, so a loop over kFormats tells which
// format failed.
struct FormatCase {
    const char* name;
    Format format;
};

// ChineseFileNamesRoundTrip pairs its target names with these entries by index, so the order JPEG,
// BMP, PNG must stay in step with that list.
const FormatCase kFormats[] = {{"JPEG", Format::Jpeg}, {"BMP", Format::Bmp}, {"PNG", Format::Png}};

// The calls that saving makes.
int convertTo(Format format, const std::string& source, const std::string& target) {
    // One fixed set of valid options per format, so the tests that loop over the formats vary only
    // the paths. Tests of quality, smoothing, grayscale or bit depth call imageconv directly.
    switch (format) {
    case Format::Jpeg:
        return imageconv::convertToJpeg(source, target, false, 100, true, 0);
    case Format::Bmp:
        return imageconv::convertToBmp(source, target);
    case Format::Png:
        return imageconv::convertToPng(source, target, 24);
    }
    // Reached only for a value outside the enum. Since 0 is not kOk, it cannot pass for a
    // successful conversion.
    return 0;
}

// Plain text rather than an image, so output of any of the three encoders in its place would be
// noticed.
constexpr std::string_view kOldContent = "an older file that must survive";

// GoogleTest builds a new fixture object for each TEST_F, so each test starts with its own scratch
// folder holding nothing but source.bmp. Several tests compare the complete folder listing and
// depend on that.
class Converter : public ::testing::Test {
protected:
    // The picture stays in memory as the expected result, while the converter sees only the BMP
    // written from it.
    void SetUp() override {
        picture = fixture::screenLikePicture(kWidth, kHeight);
        writeFile(dir / "source.bmp", fixture::makeBmp24(kWidth, kHeight, picture));
        source = dir.at("source.bmp");
    }

    // An existing target whose content must stay when the conversion fails.
    std::string oldTarget(const char* name) {
        // The two forms serve different callers: dir / name is used for file access in the test,
        // dir.at(name) is the string handed to the converter.
        writeFile(dir / name, kOldContent);
        return dir.at(name);
    }

    // Takes the same string the converter was given and turns it back into a path through
    // fromUtf8. A target that was truncated, replaced or partly written fails the comparison,
    // since the content must match to the byte.
    void expectOldContent(const std::string& target) {
        const std::vector<uint8_t> now = readFile(testfiles::fromUtf8(target));
        EXPECT_EQ(std::string(now.begin(), now.end()), kOldContent) << target;
    }

    // Neither side is a multiple of 8, so the JPEG blocks at the right and bottom edges are only
    // partly filled. A row takes 61 * 3 = 183 bytes and so needs one byte of BMP padding.
    static constexpr int32_t kWidth = 61;
    static constexpr int32_t kHeight = 37;
    ScratchFolder dir;
    std::string source;
    std::vector<Rgb> picture;
};

// ---- result codes and the files they leave ----

TEST_F(Converter, ChecksArgumentsBeforeLookingAtAnyFile) {
    // Created once and shared by all the calls below, so the content check after each of them also
    // shows that no earlier call touched it.
    const std::string target = oldTarget("target.out");
    const std::string missing = dir.at("missing.bmp");
    struct Call {
        const char* name;
        // The source is a parameter so that each entry can run once with an existing file and once
        // with a missing one. The entries that test an empty source ignore it.
        std::function<int(const std::string&)> run; // takes the source
    };
    // Each entry has one bad argument and is valid otherwise, so the result can be traced to that
    // argument. The NUL is added as a one-character std::string because a literal would end at it.
    // A converter that cut the name there would write to the existing target, which the content
    // check would show.
    const Call calls[] = {
        {"JPEG, empty source",
         [&](auto&) { return imageconv::convertToJpeg("", target, false, 100, true, 0); }},
        {"JPEG, empty target",
         [&](auto& s) { return imageconv::convertToJpeg(s, "", false, 100, true, 0); }},
        {"JPEG, quality 0",
         [&](auto& s) { return imageconv::convertToJpeg(s, target, false, 0, true, 0); }},
        {"JPEG, quality 101",
         [&](auto& s) { return imageconv::convertToJpeg(s, target, false, 101, true, 0); }},
        {"JPEG, quality -100",
         [&](auto& s) { return imageconv::convertToJpeg(s, target, true, -100, true, 0); }},
        {"JPEG, smoothing -1",
         [&](auto& s) { return imageconv::convertToJpeg(s, target, false, 100, true, -1); }},
        {"JPEG, smoothing 101",
         [&](auto& s) { return imageconv::convertToJpeg(s, target, false, 100, false, 101); }},
        {"BMP, empty source", [&](auto&) { return imageconv::convertToBmp("", target); }},
        {"BMP, empty target", [&](auto& s) { return imageconv::convertToBmp(s, ""); }},
        {"BMP, NUL inside the target",
         [&](auto& s) { return imageconv::convertToBmp(s, target + std::string(1, '\0') + "x"); }},
        {"PNG, empty source", [&](auto&) { return imageconv::convertToPng("", target, 24); }},
        {"PNG, empty target", [&](auto& s) { return imageconv::convertToPng(s, "", 24); }},
        {"PNG, bit depth 8", [&](auto& s) { return imageconv::convertToPng(s, target, 8); }},
        {"PNG, bit depth 32", [&](auto& s) { return imageconv::convertToPng(s, target, 32); }},
        {"PNG, bit depth 0", [&](auto& s) { return imageconv::convertToPng(s, target, 0); }},
    };
    for (const Call& call : calls) {
        // The missing source proves the order of the checks: if the file were looked up first, the
        // result would be kSourceMissing instead of kBadArguments.
        for (const std::string& from : {source, missing}) {
            SCOPED_TRACE(std::string(call.name) + (from == missing ? ", missing source" : ""));
            EXPECT_EQ(call.run(from), imageconv::kBadArguments);
            expectOldContent(target);
            EXPECT_FALSE(imageconv::lastError().empty());
        }
    }
}

TEST_F(Converter, AcceptsTheLimitsOfEachRange) {
    const std::string target = dir.at("limits.jpg");
    // Runs the four corners of the two ranges: 1/0, 1/100, 100/0 and 100/100. From the second call
    // on, the target already exists and is replaced.
    for (const int quality : {1, 100})
        for (const int smoothing : {0, 100})
            EXPECT_EQ(imageconv::convertToJpeg(source, target, false, quality, false, smoothing),
                      imageconv::kOk)
                << quality << " " << smoothing;
}

TEST_F(Converter, MissingSourceGivesMinusOneAndTouchesNoTarget) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        // Written again for each format, so damage done by one format is not reported against the
        // next.
        const std::string existing = oldTarget("existing.out");
        // Two ways to be missing: the file is absent from a folder that exists, or the folder
        // itself is absent. Both must give the same code.
        for (const char* name : {"no-such-file.bmp", "no-such-folder/source.bmp"}) {
            EXPECT_EQ(convertTo(f.format, dir.at(name), existing), imageconv::kSourceMissing);
            expectOldContent(existing);
            // The same failure with a target that does not exist yet: it must not be created, not
            // even empty.
            EXPECT_EQ(convertTo(f.format, dir.at(name), dir.at("new.out")),
                      imageconv::kSourceMissing);
            EXPECT_FALSE(fs::exists(dir / "new.out"));
            // The message has to name the source. "no-such" is the part that both missing paths
            // share.
            EXPECT_NE(imageconv::lastError().find("no-such"), std::string::npos)
                << imageconv::lastError();
        }
    }
}

TEST_F(Converter, UnreadableSourceGivesMinusThreeAndTouchesNoTarget) {
    // A folder exists under the name, so the right answer is unreadable, not missing.
    fs::create_directory(dir / "a folder.bmp");
    // The explicit string_view gives writeFile text instead of a vector of bytes. The content has
    // no BM signature at its start.
    writeFile(dir / "garbage.bmp", std::string_view("GIF89a this is not a bitmap at all"));
    const std::string existing = oldTarget("existing.out");
    struct Source {
        std::string name;
        std::string path;
    };
    std::vector<Source> sources = {{"a folder", dir.at("a folder.bmp")},
                                   {"garbage", dir.at("garbage.bmp")}};
    int n = 0;
    // The files are numbered, and the descriptive name of each case goes only into the trace, so
    // it need not be usable as a file name.
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        const std::string name = "broken-" + std::to_string(n++) + ".bmp";
        writeFile(dir / name, b.make());
        sources.push_back({b.name, dir.at(name)});
    }
    for (const Source& s : sources) {
        for (const FormatCase& f : kFormats) {
            SCOPED_TRACE(s.name + " to " + f.name);
            // The one existing target serves all sources and formats. It is never rewritten in the
            // loop, so a single write by any call would show from then on.
            EXPECT_EQ(convertTo(f.format, s.path, existing), imageconv::kSourceUnreadable);
            expectOldContent(existing);
            EXPECT_FALSE(imageconv::lastError().empty());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "new.out"));
}

TEST_F(Converter, TargetInMissingFolderGivesMinusFour) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(convertTo(f.format, source, dir.at("no-such-folder/out.img")),
                  imageconv::kTargetFailed);
        // The converter must not create the missing folder to make the call succeed.
        EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
    }
    // With only source.bmp left, no temporary file was dropped in the parent folder either.
    EXPECT_EQ(testfiles::folderEntries(dir.path()), std::vector<std::string>{"source.bmp"});
}

// The target name is taken by a folder: the complete temporary file cannot be renamed over
// it, and must not stay behind.
TEST_F(Converter, TargetThatIsAFolderGivesMinusFourAndLeavesNoTemporaryFile) {
    fs::create_directory(dir / "taken.out");
    // The file inside lets the test tell an untouched folder from one that was emptied or removed
    // and created again.
    writeFile(dir / "taken.out" / "inside.txt", kOldContent);
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(convertTo(f.format, source, dir.at("taken.out")), imageconv::kTargetFailed);
        EXPECT_TRUE(fs::is_directory(dir / "taken.out"));
        // Checked for each format, because a temporary file placed beside the target would show up
        // in this listing.
        EXPECT_EQ(testfiles::folderEntries(dir.path()),
                  (std::vector<std::string>{"source.bmp", "taken.out"}));
        EXPECT_EQ(testfiles::folderEntries(dir / "taken.out"),
                  std::vector<std::string>{"inside.txt"});
    }
}

// libjpeg cannot encode more than 65500 pixels across, libpng refuses more than a million:
// the encoders fail after the source was read, and the old file stays.
TEST_F(Converter, EncoderFailureGivesMinusFourAndKeepsTheOldTarget) {
    struct Case {
        const char* name;
        int32_t width;
        Format format;
        // A part of the encoder's own message that must reach lastError, which shows that the
        // failure came from the size limit and not from some other write error.
        const char* message;
    };
    // Each width is one pixel over the limit of its encoder.
    const Case cases[] = {{"JPEG 65501 wide", 65501, Format::Jpeg, "65500"},
                          {"PNG 1000001 wide", 1000001, Format::Png, "width"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A height of 1 keeps the source small even at these widths: 1000001 pixels take 3000003
        // bytes, padded to 3000004, plus 54 bytes of headers. The source itself is valid, so the
        // result must be kTargetFailed and not kSourceUnreadable.
        writeFile(dir / "wide.bmp",
                  fixture::makeBmp24(c.width, 1, std::vector<Rgb>(size_t(c.width), {1, 2, 3})));
        const std::string target = oldTarget("wide.out");
        EXPECT_EQ(convertTo(c.format, dir.at("wide.bmp"), target), imageconv::kTargetFailed);
        expectOldContent(target);
        EXPECT_NE(imageconv::lastError().find(c.message), std::string::npos)
            << imageconv::lastError();
        // Besides the unchanged target, no partly written temporary file may remain.
        EXPECT_EQ(testfiles::folderEntries(dir.path()),
                  (std::vector<std::string>{"source.bmp", "wide.bmp", "wide.out"}));
    }
}

TEST_F(Converter, ReplacesAnExistingTargetWholly) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        // Longer than any output: a target opened without truncation would keep a tail.
        writeFile(dir / "target.out", std::vector<uint8_t>(100000, 0xAB));
        // For comparison, the BMP of this picture takes 54 + 184 * 37 = 6862 bytes, far less than
        // the 100000 already in the target.
        ASSERT_EQ(convertTo(f.format, source, dir.at("target.out")), imageconv::kOk);
        // Success must leave the message empty, so that text from an earlier failure is not taken
        // for a new one.
        EXPECT_TRUE(imageconv::lastError().empty());
        const std::vector<uint8_t> out = readFile(dir / "target.out");
        // Stops here on an empty file, because the checks below index backwards from its end.
        ASSERT_FALSE(out.empty());
        switch (f.format) {
        case Format::Jpeg:
            // A decoder stops at the end marker and would not report leftover bytes behind it, so
            // the last two bytes of the file are checked as well.
            EXPECT_EQ(reference::decodeJpeg(out).error, "");
            EXPECT_EQ(out[out.size() - 2], 0xFF); // ends with EOI
            EXPECT_EQ(out[out.size() - 1], 0xD9);
            break;
        case Format::Bmp:
            EXPECT_EQ(reference::parseBmp24(out).error, ""); // checks the length too
            break;
        case Format::Png:
            EXPECT_EQ(reference::decodePng(out).error, "");
            // A PNG ends with the IEND chunk: four bytes of length, four of type, four of CRC. The
            // type therefore lies from 8 to 4 bytes before the end, and any leftover tail would
            // shift it.
            EXPECT_EQ(std::string(out.end() - 8, out.end() - 4), "IEND");
            break;
        }
        EXPECT_EQ(testfiles::folderEntries(dir.path()),
                  (std::vector<std::string>{"source.bmp", "target.out"}));
    }
}

// Works only if the source has been read completely before the target is replaced. Comparing the
// pixels shows that the picture survived, not just that a valid file came out.
TEST_F(Converter, SourceMayBeItsOwnTarget) {
    ASSERT_EQ(imageconv::convertToBmp(source, source), imageconv::kOk);
    const reference::ParsedBmp again = reference::parseBmp24(readFile(dir / "source.bmp"));
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.pixels, picture);
}

TEST_F(Converter, ChineseFileNamesRoundTrip) {
    // A u8 literal is taken as UTF-8 by fs::path on each platform, whereas a plain narrow string
    // would depend on the system's encoding. testfiles::utf8 turns the path into the string passed
    // to the converter.
    const fs::path folder = dir / fs::path(u8"截图 测试");
    fs::create_directory(folder);
    const std::vector<Rgb> small = fixture::screenLikePicture(9, 7);
    writeFile(folder / fs::path(u8"画面.bmp"), fixture::makeBmp24(9, 7, small));
    const std::string from = testfiles::utf8(folder / fs::path(u8"画面.bmp"));
    // In the order of kFormats, since the loop uses one index for both.
    const char8_t* names[] = {u8"保存的图片.jpg", u8"保存的图片.bmp", u8"保存的图片.png"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kFormats[i].name);
        const fs::path target = folder / fs::path(names[i]);
        ASSERT_EQ(convertTo(kFormats[i].format, from, testfiles::utf8(target)), imageconv::kOk)
            << imageconv::lastError();
        ASSERT_TRUE(fs::is_regular_file(target));
        const std::vector<uint8_t> out = readFile(target);
        // JPEG is lossy, so only its width is compared. The BMP must match pixel for pixel, and
        // exact PNG pixels have a test of their own.
        if (kFormats[i].format == Format::Jpeg)
            EXPECT_EQ(reference::decodeJpeg(out).width, 9);
        else if (kFormats[i].format == Format::Bmp)
            EXPECT_EQ(reference::parseBmp24(out).pixels, small);
        else
            EXPECT_EQ(reference::decodePng(out).width, 9u);
    }
    // A missing file under such a name must still be reported as missing, not as a bad argument or
    // an unreadable source.
    EXPECT_EQ(convertTo(Format::Png, testfiles::utf8(folder / fs::path(u8"不存在.bmp")),
                        testfiles::utf8(folder / fs::path(u8"x.png"))),
              imageconv::kSourceMissing);
}

// ---- JPEG ----

std::vector<uint8_t> toJpeg(const std::string& source, bool grayscale, int quality, bool optimize,
                            int smoothing) {
    // Built from the source name, so each call from the same source overwrites the previous JPEG.
    // That is why the bytes are returned: a test can hold two results and compare them.
    const std::string target = source + ".jpg";
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void. After a
    // failure the function goes on and reads whatever is there.
    EXPECT_EQ(imageconv::convertToJpeg(source, target, grayscale, quality, optimize, smoothing),
              imageconv::kOk)
        << imageconv::lastError();
    return readFile(testfiles::fromUtf8(target));
}

// The largest error catches a single wrong pixel, the mean catches a small shift spread over the
// whole picture.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Expects tightly packed RGB with at least three bytes for each pixel in want, and want must not
// be empty because the mean divides by its size. For {10, 20, 30} against {12, 20, 27} the
// differences are 2, 0 and 3, so the largest is 3 and the mean 5 / 3.
Difference compareRgb(const std::vector<uint8_t>& rgb, const std::vector<Rgb>& want) {
    Difference d;
    long total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap around.
        const int parts[3] = {std::abs(rgb[3 * i] - want[i].r),
                              std::abs(rgb[3 * i + 1] - want[i].g),
                              std::abs(rgb[3 * i + 2] - want[i].b)};
        for (int p : parts) {
            d.largest = std::max(d.largest, p);
            total += p;
        }
    }
    d.mean = double(total) / double(3 * want.size());
    return d;
}

TEST_F(Converter, JpegIsBaselineJfifWithFullResolutionChroma) {
    const std::vector<uint8_t> file = toJpeg(source, false, 100, true, 0);
    const reference::JpegSegments segments = reference::scanJpeg(file);
    ASSERT_EQ(segments.error, "");
    ASSERT_FALSE(segments.markers.empty());
    EXPECT_EQ(segments.markers.front(), 0xE0); // APP0 right after SOI
    // Needed before the first five bytes are taken through iterators. The length is given for the
    // expected string because its last character is a NUL.
    ASSERT_GE(segments.app0.size(), 5u);
    EXPECT_EQ(std::string(segments.app0.begin(), segments.app0.begin() + 5),
              std::string("JFIF\0", 5));
    int sof0 = 0;
    for (const uint8_t m : segments.markers) {
        sof0 += m == 0xC0;
        // The frame markers lie between C0 and CF, but C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning) share that range and are no frames. C2, for example, would
        // mean a progressive file.
        const bool otherFrame = m >= 0xC1 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        EXPECT_FALSE(otherFrame) << "frame marker FF" << std::hex << int(m);
    }
    EXPECT_EQ(sof0, 1);
    // The high half of each byte is the horizontal factor, the low half the vertical one. With
    // 4:2:0 the first component would read 0x22.
    EXPECT_EQ(segments.sof0Sampling, (std::vector<uint8_t>{0x11, 0x11, 0x11}));
    ASSERT_EQ(segments.quantTables.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(segments.quantPrecisions[t], 0);
        // At quality 100 libjpeg scales the standard tables by 200 - 2 * 100 = 0 percent and
        // raises each result to the minimum of 1.
        for (const uint16_t q : segments.quantTables[t])
            EXPECT_EQ(q, 1);
    }

    const reference::DecodedJpeg decoded = reference::decodeJpeg(file);
    ASSERT_EQ(decoded.error, "");
    EXPECT_TRUE(decoded.sawJfif);
    EXPECT_FALSE(decoded.progressive);
    EXPECT_FALSE(decoded.arithmetic);
    EXPECT_EQ(decoded.width, kWidth);
    EXPECT_EQ(decoded.height, kHeight);
    // Must stop the test on failure, because compareRgb reads three bytes per pixel.
    ASSERT_EQ(decoded.components, 3);
    // With all-ones tables and no subsampling only rounding is lost. One-pixel red and blue
    // stripes would be off by about a hundred with 4:2:0.
    const Difference d = compareRgb(decoded.pixels, picture);
    EXPECT_LE(d.largest, 6);
    EXPECT_LT(d.mean, 1.0);
}

TEST_F(Converter, JpegGrayscaleHasOneComponentOfLuminance) {
    const std::vector<uint8_t> file = toJpeg(source, true, 100, true, 0);
    EXPECT_EQ(reference::scanJpeg(file).sof0Sampling, std::vector<uint8_t>{0x11});
    const reference::DecodedJpeg decoded = reference::decodeJpeg(file);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.components, 1);
    EXPECT_TRUE(decoded.sawJfif);
    int largest = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const Rgb& c = picture[i];
        // The weights JFIF uses for Y. Pure red gives 0.299 * 255 = 76.245, so a decoded 76 is off
        // by 0.245, which rounds to 0.
        const double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        largest = std::max(largest, int(std::lround(std::abs(decoded.pixels[i] - luma))));
    }
    EXPECT_LE(largest, 4);
}

// libjpeg's standard tables (ITU T.81 Annex K) scaled by quality, limited to 255.
TEST_F(Converter, JpegQualityScalesTheStandardTablesWithinBaseline) {
    struct Case {
        int quality;
        uint16_t lumaDc, lumaFirstAc, chromaDc;
    };
    // From quality 50 up the scale is 200 - 2 * quality percent, below that 5000 / quality, and an
    // entry becomes (base * scale + 50) / 100 in integers. The bases here are 16, 11 and 17.
    // Quality 75 gives 50 percent: 850 / 100 = 8, 600 / 100 = 6 and 900 / 100 = 9. Quality 1 gives
    // 5000 percent, so 16 becomes 800 and is cut to 255.
    const Case cases[] = {{100, 1, 1, 1}, {75, 8, 6, 9}, {50, 16, 11, 17}, {1, 255, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const reference::JpegSegments s =
            reference::scanJpeg(toJpeg(source, false, c.quality, true, 0));
        ASSERT_EQ(s.quantTables.size(), 2u);
        // The tables are taken in file order, luminance first. Within a table the entries keep the
        // zigzag order of the file, where index 0 is DC and index 1 the first AC coefficient.
        EXPECT_EQ(s.quantTables[0][0], c.lumaDc);
        EXPECT_EQ(s.quantTables[0][1], c.lumaFirstAc);
        EXPECT_EQ(s.quantTables[1][0], c.chromaDc);
        for (size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(s.quantPrecisions[t], 0); // 8-bit tables: baseline
            for (const uint16_t q : s.quantTables[t])
                EXPECT_TRUE(q >= 1 && q <= 255) << q;
        }
    }
}

// Optimised Huffman tables are lossless: the same picture in fewer bytes.
TEST_F(Converter, OptimizedHuffmanTablesShrinkTheFileNotThePicture) {
    // The two calls differ only in the optimize flag, so a difference in size or pixels can come
    // from nothing else.
    const std::vector<uint8_t> plain = toJpeg(source, false, 90, false, 0);
    const std::vector<uint8_t> optimized = toJpeg(source, false, 90, true, 0);
    EXPECT_LT(optimized.size(), plain.size());
    const reference::DecodedJpeg a = reference::decodeJpeg(plain);
    const reference::DecodedJpeg b = reference::decodeJpeg(optimized);
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");
    // Exact equality is right even for a lossy format: both files carry the same quantized
    // coefficients, and the same decoder reads them.
    EXPECT_EQ(a.pixels, b.pixels);
}

// Input smoothing blurs before encoding: neighbouring pixels differ less.
TEST_F(Converter, SmoothingSoftensThePicture) {
    // Sums the change of each colour value from the pixel before it, which lies three bytes back.
    // The step from the end of one row to the start of the next is counted too, in both pictures
    // alike.
    auto roughness = [](const std::vector<uint8_t>& rgb) {
        long sum = 0;
        for (size_t i = 3; i < rgb.size(); ++i)
            sum += std::abs(rgb[i] - rgb[i - 3]);
        return sum;
    };
    const reference::DecodedJpeg sharp = reference::decodeJpeg(toJpeg(source, false, 100, true, 0));
    const reference::DecodedJpeg smooth =
        reference::decodeJpeg(toJpeg(source, false, 100, true, 100));
    ASSERT_EQ(sharp.error, "");
    // A failed decode leaves no pixels and so a roughness of 0, which would pass the comparison
    // below.
    ASSERT_EQ(smooth.error, "");
    // The smoothed picture must be more than a tenth calmer: if the sharp one sums to 1000, the
    // smooth one must stay below 900. Multiplying before dividing keeps the integer result
    // precise.
    EXPECT_LT(roughness(smooth.pixels), roughness(sharp.pixels) * 9 / 10);
}

// ---- PNG and BMP ----

TEST_F(Converter, PngIsInterlacedEightBitRgbWithExactPixels) {
    // The small sizes leave some of Adam7's seven passes empty: 1x1 has pixels only in the first,
    // 2x3 only in passes 1, 5, 6 and 7. 8x8 is exactly one full tile.
    for (const auto& [w, h] :
         {std::pair{1, 1}, std::pair{2, 3}, std::pair{8, 8}, std::pair{kWidth, kHeight}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<Rgb> pixels = fixture::screenLikePicture(w, h);
        writeFile(dir / "in.bmp", fixture::makeBmp24(w, h, pixels));
        ASSERT_EQ(imageconv::convertToPng(dir.at("in.bmp"), dir.at("out.png"), 24), imageconv::kOk);
        const reference::DecodedPng png = reference::decodePng(readFile(dir / "out.png"));
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, uint32_t(w));
        EXPECT_EQ(png.height, uint32_t(h));
        EXPECT_EQ(png.bitDepth, 8);
        // Colour type 2 is RGB with neither palette nor alpha channel.
        EXPECT_EQ(png.colourType, 2);
        EXPECT_EQ(png.compression, 0);
        EXPECT_EQ(png.filter, 0);
        EXPECT_EQ(png.interlace, 1); // Adam7
        // Ensures that compareRgb stays inside the decoded data.
        ASSERT_EQ(png.rgb.size(), pixels.size() * 3);
        EXPECT_EQ(compareRgb(png.rgb, pixels).largest, 0);
    }
}

TEST_F(Converter, BmpHasTheFixedLayoutAndExactPixels) {
    // Widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes per row.
    for (int32_t w = 1; w <= 5; ++w) {
        for (const bool topDownSource : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + (topDownSource ? " top-down source" : ""));
            const int32_t h = 3;
            // A negative height marks a top-down source. The output must come out the same way for
            // both orders: bottom-up, with the rows in the right place.
            fixture::BmpFixture in = fixture::makeBmp({w, topDownSource ? -h : h, 24});
            writeFile(dir / "in.bmp", in.file);
            ASSERT_EQ(imageconv::convertToBmp(dir.at("in.bmp"), dir.at("out.bmp")), imageconv::kOk);
            const std::vector<uint8_t> out = readFile(dir / "out.bmp");
            const reference::ParsedBmp bmp = reference::parseBmp24(out);
            ASSERT_EQ(bmp.error, "");
            // Rounds the row up to a multiple of four: width 1 gives 6 / 4 * 4 = 4 bytes, width 5
            // gives 18 / 4 * 4 = 16.
            const uint32_t stride = (uint32_t(w) * 3 + 3) / 4 * 4;
            // Starts from zeros, so each header field not set below, such as the compression and
            // the image size, must be zero in the output as well.
            std::vector<uint8_t> headers(54, 0);
            headers[0] = 'B';
            headers[1] = 'M';
            // The whole file length, with 3 standing for the row count h: for width 1 it is 54 + 3
            // * 4 = 66.
            fixture::putLE32(headers, 2, 54 + 3 * stride);
            fixture::putLE32(headers, 10, 54);
            fixture::putLE32(headers, 14, 40);
            fixture::putLE32(headers, 18, uint32_t(w));
            // Positive even for a top-down source, since the output is bottom-up.
            fixture::putLE32(headers, 22, uint32_t(h));
            fixture::putLE16(headers, 26, 1);
            fixture::putLE16(headers, 28, 24);
            EXPECT_EQ(std::vector<uint8_t>(bmp.headers.begin(), bmp.headers.end()), headers);
            EXPECT_EQ(bmp.pixels, in.expected);
            // parseBmp24 skips the padding, so it is checked on the raw bytes. That parser has
            // already confirmed the file length, which keeps these indices inside the file. At
            // width 4 there is no padding and the inner loop does not run.
            for (int32_t y = 0; y < h; ++y)
                for (uint32_t p = uint32_t(w) * 3; p < stride; ++p)
                    EXPECT_EQ(out[54 + size_t(y) * stride + p], 0) << "padding";
        }
    }
}

// A palette source comes out as true colour in every format.
TEST_F(Converter, PaletteSourceBecomesTrueColour) {
    // An 8-bit source whose pixels are palette indices. The expected pixels hold the colours
    // behind them, so a converter that copied indices would fail.
    fixture::BmpFixture in = fixture::makeBmp({23, 9, 8, fixture::kBiRgb, 40, 20});
    writeFile(dir / "palette.bmp", in.file);
    ASSERT_EQ(imageconv::convertToPng(dir.at("palette.bmp"), dir.at("p.png"), 24), imageconv::kOk);
    // Zero difference is required because PNG is lossless and looking up a palette colour involves
    // no rounding.
    EXPECT_EQ(compareRgb(reference::decodePng(readFile(dir / "p.png")).rgb, in.expected).largest,
              0);
    ASSERT_EQ(imageconv::convertToBmp(dir.at("palette.bmp"), dir.at("p.bmp")), imageconv::kOk);
    EXPECT_EQ(reference::parseBmp24(readFile(dir / "p.bmp")).pixels, in.expected);
}

} // namespace
