// The independent readers. The libjpeg decoder follows the same setjmp rule as the program:
// each call sequence in its own small function that owns nothing with a destructor, the
// objects in a plain struct, destroyed by an RAII owner.
#include "reference_decoders.h"

#include <csetjmp>
#include <cstdio> // before jpeglib.h

#include <jpeglib.h>
#include <png.h>

namespace reference {
namespace {

// pub must remain the first member: libjpeg knows only a pointer to it, and onJpegError casts that
// pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. libjpeg does not expect this
// function to return, so it stores the text and jumps back into startDecode or readRows, whichever
// is running.
[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Drops warnings and trace output instead of printing them, so only a call to error_exit makes a
// decode fail.
void onJpegMessage(j_common_ptr, int) {}

// Holds everything that changes between setjmp and longjmp, because locals modified in that span
// have indeterminate values after the jump. The input bytes are not copied, so data must stay
// valid until decoding ends.
struct DecodeJob {
    jpeg_decompress_struct cinfo;
    JpegError error;
    const unsigned char* data;
    unsigned long size;
    unsigned char* pixels;
    size_t rowBytes;
    JSAMPROW row;
};

// The error manager must already be installed, which the constructor of Decompression does. setjmp
// comes before the first libjpeg call, since even creating the object can raise an error.
bool startDecode(DecodeJob* job) {
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    jpeg_mem_src(&job->cinfo, job->data, job->size);
    jpeg_read_header(&job->cinfo, TRUE);
    // Has to stand between these two calls: reading the header sets the default colour space, and
    // starting the decompression fixes the output size from the chosen one.
    job->cinfo.out_color_space = job->cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&job->cinfo);
    return true;
}

// Call only after startDecode succeeded and pixels and rowBytes are set. It needs a setjmp of its
// own, because the jump target of startDecode became invalid when that function returned.
bool readRows(DecodeJob* job) {
    if (setjmp(job->error.jump))
        return false;
    // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and selects
    // the next row of the buffer.
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        job->row = job->pixels + job->rowBytes * job->cinfo.output_scanline;
        jpeg_read_scanlines(&job->cinfo, &job->row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    return true;
}

class Decompression {
public:
    // jpeg_std_error fills in the whole table of handlers, so the two replacements must come after
    // it.
    Decompression() {
        job_.cinfo.err = jpeg_std_error(&job_.error.pub);
        job_.error.pub.error_exit = onJpegError;
        job_.error.pub.emit_message = onJpegMessage;
    }
    // Also runs when startDecode failed. The job starts zeroed, and libjpeg skips releasing memory
    // when no memory manager was set up.
    ~Decompression() { jpeg_destroy_decompress(&job_.cinfo); }
    // A copy would be wrong because cinfo.err points into the object itself.
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;
    DecodeJob& job() { return job_; }

private:
    DecodeJob job_{};
};

// These three helpers do no bounds check. Callers make sure that the bytes from at onwards exist.
uint16_t be16(std::span<const uint8_t> f, size_t at) {
    return static_cast<uint16_t>(f[at] << 8 | f[at + 1]);
}

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// an int.
uint32_t be32(std::span<const uint8_t> f, size_t at) {
    return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

uint32_t le32(std::span<const uint8_t> f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
           uint32_t(f[at + 3]) << 24;
}

} // namespace

DecodedJpeg decodeJpeg(std::span<const uint8_t> file) {
    DecodedJpeg out;
    Decompression decompression;
    DecodeJob& job = decompression.job();
    // Only the pointer is stored, so the caller's bytes must outlive this call. decompression
    // releases the libjpeg object on each return path.
    job.data = file.data();
    job.size = static_cast<unsigned long>(file.size());
    if (!startDecode(&job)) {
        out.error = job.error.message;
        return out;
    }
    out.width = static_cast<int>(job.cinfo.output_width);
    out.height = static_cast<int>(job.cinfo.output_height);
    out.components = job.cinfo.num_components;
    out.sawJfif = job.cinfo.saw_JFIF_marker != 0;
    out.progressive = job.cinfo.progressive_mode != 0;
    out.arithmetic = job.cinfo.arith_code != 0;
    for (int i = 0; i < out.components && i < 4; ++i) {
        out.hSampling[size_t(i)] = job.cinfo.comp_info[i].h_samp_factor;
        out.vSampling[size_t(i)] = job.cinfo.comp_info[i].v_samp_factor;
    }
    // Rows are packed without padding: a 61 pixel wide RGB picture has 183 bytes per row, a
    // grayscale one 61.
    job.rowBytes = size_t(job.cinfo.output_width) * size_t(job.cinfo.output_components);
    // The buffer must have its final size before its address is taken, because readRows writes
    // straight into it.
    out.pixels.resize(job.rowBytes * job.cinfo.output_height);
    job.pixels = out.pixels.data();
    if (!readRows(&job)) {
        out.error = job.error.message;
        // A half-decoded picture is not handed out. The header fields stay filled in, so callers
        // must check error first.
        out.pixels.clear();
    }
    return out;
}

// Walks the segments from SOI up to the first SOS and returns there with an empty error. Markers
// are listed in file order, with SOS last and SOI left out.
JpegSegments scanJpeg(std::span<const uint8_t> f) {
    JpegSegments out;
    if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) {
        out.error = "no SOI";
        return out;
    }
    size_t at = 2;
    while (true) {
        // Four bytes are needed for the marker and its length. Each segment must start right where
        // the one before it ended, so fill bytes between them count as an error.
        if (at + 4 > f.size() || f[at] != 0xFF) {
            out.error = "broken marker sequence";
            return out;
        }
        const uint8_t marker = f[at + 1];
        out.markers.push_back(marker);
        // The length includes its own two bytes but not the marker. A length of 16 means 14 bytes
        // of payload, with the next marker 18 bytes after this one.
        const size_t length = be16(f, at + 2);
        if (length < 2 || at + 2 + length > f.size()) {
            out.error = "segment past the end";
            return out;
        }
        const std::span<const uint8_t> payload = f.subspan(at + 4, length - 2);
        if (marker == 0xDA) // SOS: entropy-coded data follows
            return out;
        // Keeps only the first APP0 that has a payload, as a file may carry further ones.
        if (marker == 0xE0 && out.app0.empty())
            out.app0.assign(payload.begin(), payload.end());
        if (marker == 0xDB) {
            size_t p = 0;
            // One DQT segment may hold several tables. Each starts with a byte whose high half is
            // 0 for 8-bit and 1 for 16-bit entries, so an 8-bit table takes 65 bytes. The table
            // number in the low half is not kept.
            while (p < payload.size()) {
                const uint8_t precision = payload[p] >> 4;
                ++p;
                std::array<uint16_t, 64> table{};
                for (size_t i = 0; i < 64; ++i) {
                    if (p + (precision ? 2 : 1) > payload.size()) {
                        out.error = "short DQT";
                        return out;
                    }
                    table[i] = precision ? be16(payload, p) : payload[p];
                    p += precision ? 2 : 1;
                }
                out.quantTables.push_back(table);
                out.quantPrecisions.push_back(precision);
            }
        }
        if (marker == 0xC0 && payload.size() >= 6) {
            const size_t components = payload[5];
            // Each component takes three bytes from offset 6: id, sampling, table number. The
            // sampling of the second one is at 6 + 3 + 1 = 10. The condition stops before a
            // component that does not fit the payload.
            for (size_t i = 0; i < components && 6 + 3 * i + 2 < payload.size(); ++i)
                out.sof0Sampling.push_back(payload[6 + 3 * i + 1]);
        }
        at += 2 + length;
    }
}

DecodedPng decodePng(std::span<const uint8_t> f) {
    DecodedPng out;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of CRC. All the fixed offsets below lie within them.
    if (f.size() < 33 || !std::equal(kSignature, kSignature + 8, f.begin()) || be32(f, 8) != 13 ||
        f[12] != 'I' || f[13] != 'H' || f[14] != 'D' || f[15] != 'R') {
        out.error = "no PNG signature and IHDR";
        return out;
    }
    // Taken from the raw header, because the simplified reader below converts the picture and does
    // not show how it was stored.
    out.width = be32(f, 16);
    out.height = be32(f, 20);
    out.bitDepth = f[24];
    out.colourType = f[25];
    out.compression = f[26];
    out.filter = f[27];
    out.interlace = f[28];

    // libpng's simplified reader: no setjmp in our code, and it de-interlaces and checks
    // every CRC.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) {
        out.error = image.message;
        png_image_free(&image);
        return out;
    }
    // The format must be set before the buffer is sized, as PNG_IMAGE_SIZE depends on it. With RGB
    // it is three bytes per pixel, so a 2x3 picture needs 18.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        out.error = image.message;
        out.rgb.clear();
    }
    png_image_free(&image);
    return out;
}

ParsedBmp parseBmp24(std::span<const uint8_t> f) {
    ParsedBmp out;
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
        out.error = "no BMP headers";
        return out;
    }
    std::copy(f.begin(), f.begin() + 54, out.headers.begin());
    // The cast to signed makes the height of a top-down file negative, so the check below refuses
    // it.
    out.width = static_cast<int32_t>(le32(f, 18));
    out.height = static_cast<int32_t>(le32(f, 22));
    if (out.width <= 0 || out.height <= 0 || f[28] != 24 || le32(f, 10) != 54) {
        out.error = "not a bottom-up 24-bit BMP with pixels at 54";
        return out;
    }
    const size_t stride = (size_t(out.width) * 3 + 3) / 4 * 4;
    // Equality catches both a cut file and leftover bytes at the end, and it keeps every row read
    // below inside the file.
    if (f.size() != 54 + stride * size_t(out.height)) {
        out.error = "file length does not match its rows";
        return out;
    }
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y) {
        // The file stores the bottom row first. With three rows and a stride of 4, the top row y =
        // 0 starts at 54 + 4 * 2 = 62. The bytes of a pixel are blue, green, red and are swapped
        // to RGB order.
        const uint8_t* row = f.data() + 54 + stride * size_t(out.height - 1 - y);
        for (int32_t x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = {row[3 * x + 2], row[3 * x + 1],
                                                                     row[3 * x]};
    }
    return out;
}

} // namespace reference
