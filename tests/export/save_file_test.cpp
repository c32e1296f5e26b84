// saveToFile through the recording fake's canvas, dialog and message boxes, with the real
// image-file converter writing real files.
#include "export/export.h"
#include "export/save_file.h"

#include "export_fixture.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace exporttest {
namespace {

const std::string kSaved = "图片保存成功";
std::string failed(int code) {
    return "图片保存失败,错误信息: " + std::to_string(code);
}

uint32_t readBE32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Checks that `bytes` is a file of the format named by `extension` holding a picture of the
// canvas's size (and, for the lossless BMP, exactly the canvas's pixels).
void expectPictureFile(const std::string& extension, const std::vector<uint8_t>& bytes,
                       const fake::Image& canvas) {
    const auto w = static_cast<uint32_t>(canvas.width);
    const auto h = static_cast<uint32_t>(canvas.height);
    if (extension == "bmp") {
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[28], 24) << "24 bits per pixel";
        EXPECT_EQ(fake::decodeBmp(bytes), canvas);
    } else if (extension == "png") {
        const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        ASSERT_GE(bytes.size(), 33u);
        EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
        EXPECT_EQ(readBE32(bytes, 16), w);
        EXPECT_EQ(readBE32(bytes, 20), h);
        EXPECT_EQ(bytes[24], 8) << "bits per sample";
        EXPECT_EQ(bytes[25], 2) << "RGB";
        EXPECT_EQ(bytes[28], 1) << "Adam7";
    } else {
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        // Walk the marker segments up to the baseline frame header. Quality 100 scales
        // every quantisation step down to 1.
        size_t at = 2;
        bool frame = false;
        int quantisationTables = 0;
        while (at + 9 < bytes.size() && bytes[at] == 0xFF && !frame) {
            const uint8_t marker = bytes[at + 1];
            const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
            if (marker == 0xDB) {
                for (size_t t = at + 4; t + 65 <= at + 2 + length; t += 65) {
                    ++quantisationTables;
                    EXPECT_EQ(bytes[t] >> 4, 0) << "8-bit steps";
                    EXPECT_TRUE(std::all_of(bytes.begin() + std::ptrdiff_t(t) + 1,
                                            bytes.begin() + std::ptrdiff_t(t) + 65,
                                            [](uint8_t q) { return q == 1; }))
                        << "quality 100";
                }
            }
            if (marker == 0xC0) {
                frame = true;
                EXPECT_EQ((uint32_t(bytes[at + 5]) << 8) | bytes[at + 6], h);
                EXPECT_EQ((uint32_t(bytes[at + 7]) << 8) | bytes[at + 8], w);
                EXPECT_EQ(bytes[at + 9], 3) << "colour, not grey";
            }
            at += 2 + length;
        }
        EXPECT_TRUE(frame) << "no baseline frame header";
        EXPECT_EQ(quantisationTables, 2) << "luminance and chrominance";
    }
}

using SaveFileTest = ExportTest;

// Every format, with the converter succeeding and failing each way a user can meet: no
// intermediate file, an intermediate file that holds no picture, a target that cannot be
// created.
TEST_F(SaveFileTest, FormatsAndFailureCodes) {
    enum class Source { Written, Missing, Unreadable };
    struct Case {
        std::string extension;
        Source source;
        bool targetFolderExists;
        std::string message;
    };
    const Case cases[] = {
        {"jpg", Source::Written, true, kSaved},        {"bmp", Source::Written, true, kSaved},
        {"png", Source::Written, true, kSaved},        {"jpg", Source::Missing, true, failed(-1)},
        {"bmp", Source::Missing, true, failed(9)},     {"png", Source::Missing, true, failed(99)},
        {"jpg", Source::Unreadable, true, failed(-3)}, {"bmp", Source::Unreadable, true, failed(7)},
        {"png", Source::Unreadable, true, failed(97)}, {"jpg", Source::Written, false, failed(-4)},
        {"bmp", Source::Written, false, failed(6)},    {"png", Source::Written, false, failed(96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension + " " + c.message);
        nextRow();
        const fake::Image canvas = fake::window().canvas;
        const fs::path target =
            (c.targetFolderExists ? out("") : out("no-such-folder")) / ("shot." + c.extension);
        fake::shell().dialogAnswers = {utf8(target)};
        if (c.source != Source::Written)
            fake::shell().failWrites = true;
        if (c.source == Source::Unreadable)
            writeBytes(intermediate(), "this is no picture");

        std::string remembered;
        saveToFile(remembered);

        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
        ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
        EXPECT_EQ(fake::window().messageBoxes[0].icon, platform::MessageIcon::Information);
        ASSERT_EQ(fake::shell().writes.size(), 1u);
        EXPECT_EQ(fake::shell().writes[0].path, utf8(intermediate()));
        EXPECT_EQ(fake::decodeBmp(fake::shell().writes[0].bytes), canvas);
        if (c.message == kSaved) {
            EXPECT_EQ(readBytes(intermediate()), fake::shell().writes[0].bytes)
                << "the intermediate file stays, holding the saved picture";
            expectPictureFile(c.extension, readBytes(target), canvas);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

// Only "jpg", "bmp" and "png", byte for byte, after the last "." of the whole path choose a
// format; anything else converts nothing, yet the intermediate file is written first.
TEST_F(SaveFileTest, UnrecognisedExtensionsWriteOnlyTheIntermediateFile) {
    const fs::path names[] = {"shot.JPG", "shot.Png", "shot.jpeg", "shots.old/shot",
                              "shot",     "shot.",    "shot.gif"};
    for (const fs::path& name : names) {
        SCOPED_TRACE(utf8(name));
        nextRow();
        fs::create_directories(out("shots.old"));
        fake::shell().dialogAnswers = {utf8(out(name))};

        std::string remembered;
        saveToFile(remembered);

        EXPECT_EQ(messageTexts(), std::vector<std::string>{failed(0)});
        EXPECT_FALSE(fs::exists(out(name)));
        ASSERT_EQ(fake::shell().writes.size(), 1u);
        EXPECT_EQ(readBytes(intermediate()), fake::shell().writes[0].bytes);
        EXPECT_EQ(fake::decodeBmp(readBytes(intermediate())), fake::window().canvas);
    }
}

TEST(ChosenExtension, IsEverythingAfterTheLastDotOfTheWholePath) {
    const struct {
        std::string path;
        std::string extension;
    } cases[] = {
        {"C:\\shots\\a.jpg", "jpg"},
        {"/x/a.tar.png", "png"},
        {"/x/shots.old/shot", "old/shot"},
        {"C:\\x\\shots.old\\shot", "old\\shot"},
        {"/x/shot", "/x/shot"}, // no dot: the whole path
        {"jpg", "jpg"},
        {"/x/shot.", ""},
        {"", ""},
        {"/x/shot.JPG", "JPG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenExtension(c.path), c.extension) << c.path;
}

TEST_F(SaveFileTest, CancelWritesNothingAndShowsNothing) {
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "cancelled" : "closed without an answer");
        nextRow();
        if (scripted)
            fake::shell().dialogAnswers = {std::nullopt};
        std::string remembered = utf8(out("earlier.png"));

        saveToFile(remembered);

        EXPECT_EQ(fake::shell().dialogsOpened.size(), 1u);
        EXPECT_TRUE(fake::shell().writes.empty());
        EXPECT_FALSE(fs::exists(intermediate()));
        EXPECT_TRUE(fake::window().messageBoxes.empty());
        EXPECT_EQ(remembered, utf8(out("earlier.png")));
    }
}

TEST_F(SaveFileTest, DialogOpensWithItsSettingsAndTheLastAcceptedPath) {
    const std::string first = utf8(out("first.gif"));
    const std::string second = utf8(out("second.bmp"));
    fake::shell().dialogAnswers = {first, std::nullopt, second, std::nullopt};

    std::string remembered;
    for (int i = 0; i < 4; ++i)
        saveToFile(remembered);

    const auto& opened = fake::shell().dialogsOpened;
    ASSERT_EQ(opened.size(), 4u);
    for (const auto& settings : opened) {
        EXPECT_EQ(settings.filter,
                  "JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp|PNG图片(*.png)|*.png");
        EXPECT_EQ(settings.filterIndex, 1);
        EXPECT_EQ(settings.defaultExtension, ".jpg");
        EXPECT_TRUE(settings.overwritePrompt);
        EXPECT_TRUE(settings.pathMustExist);
        EXPECT_TRUE(settings.hideReadOnly);
    }
    // Empty at first; a failed save still remembers its path; a cancel keeps it.
    EXPECT_EQ(opened[0].fileName, "");
    EXPECT_EQ(opened[1].fileName, first);
    EXPECT_EQ(opened[2].fileName, first);
    EXPECT_EQ(opened[3].fileName, second);
    EXPECT_EQ(remembered, second);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{failed(0), kSaved}));
}

// The menu handler keeps the remembered path for the whole run.
TEST_F(SaveFileTest, MenuCommandRemembersThePathBetweenSaves) {
    const std::string first = utf8(out("first.png"));
    fake::shell().dialogAnswers = {first, std::nullopt};

    saveToFile();
    saveToFile();

    ASSERT_EQ(fake::shell().dialogsOpened.size(), 2u);
    EXPECT_EQ(fake::shell().dialogsOpened[1].fileName, first);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSaved});
}

// Timer ticks go on redrawing the canvas while the dialog is open; the picture saved is the
// one on show when the command was chosen.
TEST_F(SaveFileTest, SavesThePictureTakenBeforeTheDialogOpened) {
    const fake::Image before = fake::window().canvas;
    fake::shell().whileDialogOpen = [] { fake::window().canvas = patternImage(50, 9, 99); };
    fake::shell().dialogAnswers = {utf8(out("shot.bmp"))};

    std::string remembered;
    saveToFile(remembered);

    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSaved});
    EXPECT_EQ(fake::decodeBmp(readBytes(out("shot.bmp"))), before);
    EXPECT_EQ(fake::decodeBmp(readBytes(intermediate())), before);
    EXPECT_EQ(fake::callsStartingWith("canvas picture").size(), 1u);
}

// Each save rewrites the one intermediate file, also with a smaller picture.
TEST_F(SaveFileTest, EverySaveRewritesTheIntermediateFile) {
    fake::shell().dialogAnswers = {utf8(out("a.bmp")), utf8(out("b.bmp"))};
    std::string remembered;
    saveToFile(remembered);
    const fake::Image smaller = patternImage(5, 3, 7);
    fake::window().canvas = smaller;
    saveToFile(remembered);

    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kSaved, kSaved}));
    EXPECT_EQ(fake::decodeBmp(readBytes(intermediate())), smaller);
    EXPECT_EQ(fake::decodeBmp(readBytes(out("b.bmp"))), smaller);
    EXPECT_EQ(readBytes(intermediate()).size(), fake::shell().writes[1].bytes.size());
}

// Paths are UTF-8 from the dialog to the converter, on Windows too.
TEST_F(SaveFileTest, SavesIntoFoldersWithChineseNames) {
    const fs::path folder = out(fs::path(u8"截图"));
    const fs::path temporary = out(fs::path(u8"临时"));
    fs::create_directories(folder);
    fs::create_directories(temporary);
    fake::shell().temporaryFolder = utf8(temporary / "");
    fake::shell().dialogAnswers = {utf8(folder / "shot.png"), utf8(folder / "shot.bmp")};

    std::string remembered;
    saveToFile(remembered);
    saveToFile(remembered);

    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kSaved, kSaved}));
    EXPECT_TRUE(fs::exists(temporary / "dorrimcap.bmp"));
    expectPictureFile("png", readBytes(folder / "shot.png"), fake::window().canvas);
    expectPictureFile("bmp", readBytes(folder / "shot.bmp"), fake::window().canvas);
}

// Without a temporary folder the intermediate file goes to the root of the current drive.
TEST_F(SaveFileTest, WithoutATemporaryFolderTheIntermediateGoesToTheRoot) {
    fake::shell().temporaryFolder.clear();
    fake::shell().failWrites = true; // keep the test's hands off the real root folder
    fake::shell().dialogAnswers = {utf8(out("shot.gif"))};

    std::string remembered;
    saveToFile(remembered);

    ASSERT_EQ(fake::shell().writes.size(), 1u);
    EXPECT_EQ(fake::shell().writes[0].path, "/dorrimcap.bmp");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{failed(0)});
}

} // namespace
} // namespace exporttest
