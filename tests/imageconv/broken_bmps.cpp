// The malformed BMP files.
#include "broken_bmps.h"

#include "bmp_fixture.h"
#include "test_files.h"

#include <algorithm>

namespace fixture {
namespace {

// Supplies bad BMP input in two forms: a table of cases built in memory and a folder of files read
// from disk. Most table entries go through changed(), which has makeBmp build a file from a layout
// and then lets a small function damage it; a few carry the defect in the layout itself. An entry
// stores a function rather than bytes, so each call to make() builds a new file that the caller
// may alter. Where a file breaks several rules at once, the refusal listed also fixes which check
// must answer first.
std::vector<uint8_t> changed(const BmpLayout& layout,
                             const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> file = makeBmp(layout).file;
    change(file);
    return file;
}

using Bytes = std::vector<uint8_t>;
using R = bmpformat::Refusal;

// Its pixels start at 54 and the file is 54 + 6 * 48 = 342 bytes; the cuts and offsets in the
// cases below rely on these numbers.
const BmpLayout k24{16, 6, 24, kBiRgb, 40, 0, {}}; // 48-byte rows: no padding at the end
// 256 table entries put the pixels at 54 + 1024 = 1078, so a cut at 54 + 600 or an offset of 54 +
// 512 falls inside the table.
const BmpLayout k8{13, 5, 8, kBiRgb, 40, 0, {}};
const BmpLayout k4{13, 5, 4, kBiRgb, 40, 0, {}};
// The masks occupy bytes 54 to 65, so cutting the file to 60 bytes splits the second one.
const BmpLayout k16{13, 5, 16, kBiBitfields, 40, 0, {0xF800, 0x07E0, 0x001F}};

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Broken>& brokenBmps() {
    static const std::vector<Broken> cases = {
        {"empty file", R::TooShort, [] { return Bytes{}; }},
        {"text, not a BMP", R::NotBmp,
         [] {
             // Eighteen bytes hold the 14-byte file header and the header size after it, so the
             // answer expected is about the magic and not the length.
             return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r',
                          'l', 'd', '!', '!', '!', '!', '!', '!', '!'};
         }},
        {"wrong magic", R::NotBmp, [] { return changed(k24, [](Bytes& f) { f[0] = 'P'; }); }},
        {"cut inside the file header", R::TooShort,
         [] { return changed(k24, [](Bytes& f) { f.resize(9); }); }},
        {"cut inside the info header", R::TruncatedInfoHeader,
         [] { return changed(k24, [](Bytes& f) { f.resize(40); }); }},
        {"cut inside the colour table", R::PixelOffsetPastEnd,
         [] { return changed(k8, [](Bytes& f) { f.resize(54 + 600); }); }},
        {"cut inside the masks", R::TruncatedMasks,
         [] { return changed(k16, [](Bytes& f) { f.resize(60); }); }},
        {"cut inside the pixel rows", R::RowsPastEnd,
         [] { return changed(k24, [](Bytes& f) { f.resize(f.size() - 50); }); }},
        {"last pixel missing", R::RowsPastEnd,
         [] { return changed(k24, [](Bytes& f) { f.resize(f.size() - 1); }); }},
        {"height larger than the rows", R::RowsPastEnd,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 7); }); }},
        {"width larger than the rows", R::RowsPastEnd,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, 17); }); }},
        {"pixel offset past the end", R::PixelOffsetPastEnd,
         [] {
             // One past the end, taken from the built file so that it follows any change to k24.
             return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, uint32_t(f.size()) + 1); });
         }},
        {"pixel offset leaves too few rows", R::RowsPastEnd,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 60); }); }},
        {"pixel offset 0xFFFFFFFF", R::PixelOffsetPastEnd,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 0xFFFFFFFF); }); }},
        {"pixel offset inside the headers", R::PixelOffsetInsideHeaders,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 20); }); }},
        {"pixel offset inside the colour table", R::PixelOffsetInsideHeaders,
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kOffBits, 54 + 512); }); }},
        {"RLE8", R::UnsupportedEncoding,
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kCompression, kBiRle8); }); }},
        {"RLE4", R::UnsupportedEncoding,
         [] { return changed(k4, [](Bytes& f) { putLE32(f, kCompression, kBiRle4); }); }},
        {"BI_JPEG", R::UnsupportedEncoding,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, 4); }); }},
        {"BI_PNG", R::UnsupportedEncoding,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, 5); }); }},
        {"BI_BITFIELDS at 24 bits", R::UnsupportedEncoding,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, kBiBitfields); }); }},
        {"BI_BITFIELDS at 8 bits", R::UnsupportedEncoding,
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kCompression, kBiBitfields); }); }},
        {"width 0", R::WidthNotPositive,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, 0); }); }},
        {"negative width", R::WidthNotPositive,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, uint32_t(-16)); }); }},
        {"height 0", R::HeightOutOfRange,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 0); }); }},
        {"height INT32_MIN", R::HeightOutOfRange,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 0x80000000u); }); }},
        {"2^30 x 2^30 pixels", R::RowsPastEnd,
         [] {
             // Both values are positive as int32. A row is 24 * 2^30 bits, a multiple of 2^32, so
             // arithmetic in 32 bits would see a row of no bytes.
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 1u << 30);
                 putLE32(f, kHeight, 1u << 30);
             });
         }},
        {"width x height overflows 32 bits", R::RowsPastEnd,
         [] {
             // 65537 squared is 2^32 + 131073; in 32 bits only 131073 pixels would remain.
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 0x10001);
                 putLE32(f, kHeight, 0x10001);
             });
         }},
        {"just over the pixel cap", R::RowsPastEnd,
         [] {
             // 16385 * 16384 is 16384 pixels more than 2^28. The file still has only 288 pixel
             // bytes, hence the answer about rows.
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 16385);
                 putLE32(f, kHeight, 16384);
             });
         }},
        {"at the pixel cap, rows missing", R::RowsPastEnd,
         [] {
             // Exactly 2^28 pixels, with a negative height so that the top-down path is measured
             // too.
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 16384);
                 putLE32(f, kHeight, uint32_t(-16384));
             });
         }},
        {"2^31 - 1 rows of 2^31 - 1 pixels at 32 bits", R::RowsPastEnd,
         [] {
             // The rows would need 4 * (2^31 - 1)^2 bytes, which is 2^64 - 2^34 + 4: just inside
             // unsigned 64 bits but far beyond signed.
             return changed(k24, [](Bytes& f) {
                 putLE16(f, kBitCount, 32);
                 putLE32(f, kWidth, 0x7FFFFFFF);
                 putLE32(f, kHeight, 0x7FFFFFFF);
             });
         }},
        {"huge 1-bit width", R::PixelOffsetInsideHeaders,
         [] {
             // At 1 bit the header is followed by a two-entry table ending at 62, while the pixel
             // offset is still 54. That must be reported before the missing rows.
             return changed(k24, [](Bytes& f) {
                 putLE16(f, kBitCount, 1);
                 putLE32(f, kWidth, 0x7FFFFFFF);
                 putLE32(f, kHeight, 1);
             });
         }},
        {"bit count 2", R::UnsupportedBitCount,
         [] { return changed(k8, [](Bytes& f) { putLE16(f, kBitCount, 2); }); }},
        {"bit count 0", R::UnsupportedBitCount,
         [] { return changed(k24, [](Bytes& f) { putLE16(f, kBitCount, 0); }); }},
        {"bit count 48", R::UnsupportedBitCount,
         [] { return changed(k24, [](Bytes& f) { putLE16(f, kBitCount, 48); }); }},
        {"0 planes", R::PlanesNotOne,
         [] { return changed(k24, [](Bytes& f) { putLE16(f, kPlanes, 0); }); }},
        {"OS/2 12-byte header", R::UnknownInfoHeader,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kInfoSize, 12); }); }},
        {"64-byte header", R::UnknownInfoHeader,
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kInfoSize, 64); }); }},
        {"header longer than the file", R::TruncatedInfoHeader,
         [] {
             // The header would end at 14 + 124 = 138, beyond the 100 bytes kept; the size field
             // itself survives the cut.
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kInfoSize, 124);
                 f.resize(100);
             });
         }},
        {"257 colours at 8 bits", R::TooManyColours,
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kColoursUsed, 257); }); }},
        {"3 colours at 1 bit", R::TooManyColours,
         [] {
             // One bit allows two colours. A third entry would also reach past the pixel offset of
             // 62, so the colour count has to be checked first.
             return changed({13, 5, 1, kBiRgb, 40, 0, {}},
                            [](Bytes& f) { putLE32(f, kColoursUsed, 3); });
         }},
        {"colour index beyond the table", R::None,
         [] {
             // Four entries take 16 bytes, so this is the first pixel byte, the bottom left of the
             // picture. Index 4 is the first one outside 0 to 3.
             return changed({13, 5, 8, kBiRgb, 40, 4, {}}, [](Bytes& f) { f[54 + 16] = 4; });
         }},
        {"4-bit index beyond the table", R::None,
         [] {
             // Three entries end at byte 66, where the pixels begin. 0x3F holds indices 3 and 15,
             // both outside the table.
             return changed({13, 5, 4, kBiRgb, 40, 3, {}}, [](Bytes& f) { f[54 + 12] = 0x3F; });
         }},
        {"a zero colour mask", R::None,
         [] {
             // The layout is the defect, so there is nothing to edit: the green mask is 0.
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0x7C00, 0, 0x1F}}, [](Bytes&) {});
         }},
        {"a colour mask with gaps", R::None,
         [] {
             // Red has bits 0 to 3 and 12 to 15. The masks do not overlap, so the gap is the only
             // thing wrong.
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0xF00F, 0x0F00, 0xF0}}, [](Bytes&) {});
         }},
        {"a 16-bit mask beyond 16 bits", R::None,
         [] {
             // Red covers bits 16 to 20, but a pixel has only bits 0 to 15.
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0x1F0000, 0x3E0, 0x1F}},
                            [](Bytes&) {});
         }},
    };
    return cases;
}

// Reads the folder anew on each call, without descending into subfolders. A missing folder makes
// directory_iterator throw rather than give an empty list.
std::vector<CorpusFile> crashCorpus() {
    namespace fs = std::filesystem;
    std::vector<CorpusFile> files;
    for (const auto& entry : fs::directory_iterator(testfiles::fromUtf8(QUENVALE_BMP_CORPUS)))
        files.push_back(
            {testfiles::utf8(entry.path().filename()), testfiles::readFile(entry.path())});
    // Directory order is unspecified; sorting by name keeps the run order the same everywhere.
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

} // namespace fixture
