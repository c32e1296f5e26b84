// The JPEG encoder on libjpeg(-turbo). libjpeg reports errors by calling an error_exit that
// must not return, so it longjmps back to runCompression. The rule that keeps this sound in
// C++: setjmp is called in that one function only, it holds no object with a destructor and
// no local that changes after setjmp; everything the compression touches lives in a plain
// CompressionJob, which the RAII class Compression creates and always destroys.
#include "imageconv/encoders.h"

#include <csetjmp>
#include <cstdio> // before jpeglib.h, which uses FILE

#include <jpeglib.h>
// jerror.h after jpeglib.h: it needs its types.
#include <jerror.h>

namespace imageconv {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub; // first: libjpeg sees a jpeg_error_mgr*
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Output into a RawBuffer we own. (jpeg_mem_dest loses track of its grown buffer when an
// error ends the compression early, which would leak or double-free it.)
struct Destination {
    jpeg_destination_mgr pub; // first: libjpeg sees a jpeg_destination_mgr*
    RawBuffer* buffer;
};

struct CompressionJob {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    Destination destination;
    JSAMPARRAY rows;
    JDIMENSION width;
    JDIMENSION height;
    JpegSettings settings;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void onMessage(j_common_ptr, int) {} // warnings and traces are not printed

void startOutput(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->buffer->size = 0;
    dest->pub.next_output_byte = dest->buffer->data;
    dest->pub.free_in_buffer = dest->buffer->capacity;
}

boolean growOutput(j_compress_ptr cinfo) {
    // Called when the whole buffer is full.
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    RawBuffer& buffer = *dest->buffer;
    buffer.size = buffer.capacity;
    if (buffer.capacity > SIZE_MAX / 2 || !rawReserve(buffer, buffer.capacity * 2))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    dest->pub.next_output_byte = buffer.data + buffer.size;
    dest->pub.free_in_buffer = buffer.capacity - buffer.size;
    return TRUE;
}

void finishOutput(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->buffer->size = dest->buffer->capacity - dest->pub.free_in_buffer;
}

// The whole libjpeg call sequence. Returns false after a libjpeg error, whose text is then
// in job->error.message.
bool runCompression(CompressionJob* job) {
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_compress(&job->cinfo);
    job->cinfo.dest = &job->destination.pub;
    job->cinfo.image_width = job->width;
    job->cinfo.image_height = job->height;
    // libjpeg-turbo reads blue, green, red rows directly: no conversion pass of our own.
    job->cinfo.in_color_space = JCS_EXT_BGR;
    job->cinfo.input_components = 3;
    jpeg_set_defaults(&job->cinfo);
    if (job->settings.grayscale)
        jpeg_set_colorspace(&job->cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&job->cinfo, job->settings.quality, TRUE); // baseline tables only
    job->cinfo.optimize_coding = job->settings.optimize ? TRUE : FALSE;
    job->cinfo.smoothing_factor = job->settings.smoothing;
    // Full-resolution chroma (4:4:4) instead of the default 4:2:0: screenshots are mostly
    // text and thin coloured lines, which subsampling smears.
    job->cinfo.comp_info[0].h_samp_factor = 1;
    job->cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&job->cinfo, TRUE);
    while (job->cinfo.next_scanline < job->cinfo.image_height)
        jpeg_write_scanlines(&job->cinfo, job->rows + job->cinfo.next_scanline,
                             job->cinfo.image_height - job->cinfo.next_scanline);
    jpeg_finish_compress(&job->cinfo);
    return true;
}

// Owns one CompressionJob: jpeg_destroy_compress runs on every path, also after an error in
// the middle of a compression (it is safe on a zeroed or half-created object).
class Compression {
public:
    Compression() {
        job_.cinfo.err = jpeg_std_error(&job_.error.pub);
        job_.error.pub.error_exit = onError;
        job_.error.pub.emit_message = onMessage;
        job_.destination.pub.init_destination = startOutput;
        job_.destination.pub.empty_output_buffer = growOutput;
        job_.destination.pub.term_destination = finishOutput;
    }
    ~Compression() { jpeg_destroy_compress(&job_.cinfo); }
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;

    CompressionJob& job() { return job_; }

private:
    CompressionJob job_{}; // zeroed: safe to destroy even if creation never ran
};

} // namespace

bool encodeJpeg(const BgrImage& image, const JpegSettings& settings, OutputBytes& out,
                std::string& error) {
    // A first guess at the size that rarely needs growing: about half the raw pixels.
    const size_t guess = (size_t(image.width) * size_t(image.height) * 3) / 2 + 4096;
    if (!rawReserve(out.raw(), guess)) {
        error = "out of memory for the JPEG output";
        return false;
    }
    Compression compression;
    CompressionJob& job = compression.job();
    job.destination.buffer = &out.raw();
    job.width = static_cast<JDIMENSION>(image.width);
    job.height = static_cast<JDIMENSION>(image.height);
    // libjpeg takes non-const rows but only reads them.
    job.rows = const_cast<JSAMPARRAY>(image.rows.data());
    job.settings = settings;
    if (!runCompression(&job)) {
        error = job.error.message;
        return false;
    }
    return true;
}

} // namespace imageconv
