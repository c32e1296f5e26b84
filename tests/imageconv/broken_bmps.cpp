// The malformed BMP files.
#include "broken_bmps.h"

#include "bmp_fixture.h"

namespace fixture {
namespace {

std::vector<uint8_t> changed(const BmpLayout& layout,
                             const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> file = makeBmp(layout).file;
    change(file);
    return file;
}

using Bytes = std::vector<uint8_t>;

const BmpLayout k24{16, 6, 24, kBiRgb, 40, 0, {}}; // 48-byte rows: no padding at the end
const BmpLayout k8{13, 5, 8, kBiRgb, 40, 0, {}};
const BmpLayout k4{13, 5, 4, kBiRgb, 40, 0, {}};
const BmpLayout k16{13, 5, 16, kBiBitfields, 40, 0, {0xF800, 0x07E0, 0x001F}};

} // namespace

const std::vector<Broken>& brokenBmps() {
    static const std::vector<Broken> cases = {
        {"empty file", [] { return Bytes{}; }},
        {"text, not a BMP",
         [] {
             return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r',
                          'l', 'd', '!', '!', '!', '!', '!', '!', '!'};
         }},
        {"wrong magic", [] { return changed(k24, [](Bytes& f) { f[0] = 'P'; }); }},
        {"cut inside the file header", [] { return changed(k24, [](Bytes& f) { f.resize(9); }); }},
        {"cut inside the info header", [] { return changed(k24, [](Bytes& f) { f.resize(40); }); }},
        {"cut inside the colour table",
         [] { return changed(k8, [](Bytes& f) { f.resize(54 + 600); }); }},
        {"cut inside the masks", [] { return changed(k16, [](Bytes& f) { f.resize(60); }); }},
        {"cut inside the pixel rows",
         [] { return changed(k24, [](Bytes& f) { f.resize(f.size() - 50); }); }},
        {"last pixel missing",
         [] { return changed(k24, [](Bytes& f) { f.resize(f.size() - 1); }); }},
        {"height larger than the rows",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 7); }); }},
        {"width larger than the rows",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, 17); }); }},
        {"pixel offset past the end",
         [] {
             return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, uint32_t(f.size()) + 1); });
         }},
        {"pixel offset leaves too few rows",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 60); }); }},
        {"pixel offset 0xFFFFFFFF",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 0xFFFFFFFF); }); }},
        {"pixel offset inside the headers",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kOffBits, 20); }); }},
        {"pixel offset inside the colour table",
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kOffBits, 54 + 512); }); }},
        {"RLE8", [] { return changed(k8, [](Bytes& f) { putLE32(f, kCompression, kBiRle8); }); }},
        {"RLE4", [] { return changed(k4, [](Bytes& f) { putLE32(f, kCompression, kBiRle4); }); }},
        {"BI_JPEG", [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, 4); }); }},
        {"BI_PNG", [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, 5); }); }},
        {"BI_BITFIELDS at 24 bits",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kCompression, kBiBitfields); }); }},
        {"BI_BITFIELDS at 8 bits",
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kCompression, kBiBitfields); }); }},
        {"width 0", [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, 0); }); }},
        {"negative width",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kWidth, uint32_t(-16)); }); }},
        {"height 0", [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 0); }); }},
        {"height INT32_MIN",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kHeight, 0x80000000u); }); }},
        {"2^30 x 2^30 pixels",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 1u << 30);
                 putLE32(f, kHeight, 1u << 30);
             });
         }},
        {"width x height overflows 32 bits",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 0x10001);
                 putLE32(f, kHeight, 0x10001);
             });
         }},
        {"just over the pixel cap",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 16385);
                 putLE32(f, kHeight, 16384);
             });
         }},
        {"at the pixel cap, rows missing",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kWidth, 16384);
                 putLE32(f, kHeight, uint32_t(-16384));
             });
         }},
        {"huge 1-bit width",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE16(f, kBitCount, 1);
                 putLE32(f, kWidth, 0x7FFFFFFF);
                 putLE32(f, kHeight, 1);
             });
         }},
        {"bit count 2", [] { return changed(k8, [](Bytes& f) { putLE16(f, kBitCount, 2); }); }},
        {"bit count 0", [] { return changed(k24, [](Bytes& f) { putLE16(f, kBitCount, 0); }); }},
        {"bit count 48", [] { return changed(k24, [](Bytes& f) { putLE16(f, kBitCount, 48); }); }},
        {"0 planes", [] { return changed(k24, [](Bytes& f) { putLE16(f, kPlanes, 0); }); }},
        {"OS/2 12-byte header",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kInfoSize, 12); }); }},
        {"64-byte header",
         [] { return changed(k24, [](Bytes& f) { putLE32(f, kInfoSize, 64); }); }},
        {"header longer than the file",
         [] {
             return changed(k24, [](Bytes& f) {
                 putLE32(f, kInfoSize, 124);
                 f.resize(100);
             });
         }},
        {"257 colours at 8 bits",
         [] { return changed(k8, [](Bytes& f) { putLE32(f, kColoursUsed, 257); }); }},
        {"3 colours at 1 bit",
         [] {
             return changed({13, 5, 1, kBiRgb, 40, 0, {}},
                            [](Bytes& f) { putLE32(f, kColoursUsed, 3); });
         }},
        {"colour index beyond the table",
         [] {
             return changed({13, 5, 8, kBiRgb, 40, 4, {}}, [](Bytes& f) { f[54 + 16] = 4; });
         }},
        {"4-bit index beyond the table",
         [] {
             return changed({13, 5, 4, kBiRgb, 40, 3, {}}, [](Bytes& f) { f[54 + 12] = 0x3F; });
         }},
        {"a zero colour mask",
         [] {
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0x7C00, 0, 0x1F}}, [](Bytes&) {});
         }},
        {"a colour mask with gaps",
         [] {
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0xF00F, 0x0F00, 0xF0}}, [](Bytes&) {});
         }},
        {"a 16-bit mask beyond 16 bits",
         [] {
             return changed({4, 2, 16, kBiBitfields, 40, 0, {0x1F0000, 0x3E0, 0x1F}},
                            [](Bytes&) {});
         }},
    };
    return cases;
}

} // namespace fixture
