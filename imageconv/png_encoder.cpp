// The PNG encoder on libpng: 8-bit RGB, Adam7, compression and filters as libpng and zlib
// choose them by default. libpng reports errors by longjmp to the point set with setjmp, so
// the same rule as for JPEG holds: setjmp in runWrite only, which owns nothing with a
// destructor and keeps no local that changes after setjmp; the RAII class Writer around it
// destroys the libpng objects on every path.
#include "imageconv/encoders.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace imageconv {
namespace {

constexpr size_t kMessageBytes = 200;

struct WriteJob {
    png_structp png;
    png_infop info;
    RawBuffer* output;
    png_bytepp rows;
    png_uint_32 width;
    png_uint_32 height;
    char message[kMessageBytes];
    char warning[kMessageBytes]; // the first warning: often the reason behind the error
};

void keepText(char* into, png_const_charp text) {
    std::strncpy(into, text != nullptr ? text : "libpng error", kMessageBytes - 1);
    into[kMessageBytes - 1] = '\0';
}

[[noreturn]] void onError(png_structp png, png_const_charp text) {
    keepText(static_cast<WriteJob*>(png_get_error_ptr(png))->message, text);
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp text) { // kept, not printed
    auto* job = static_cast<WriteJob*>(png_get_error_ptr(png));
    if (job->warning[0] == '\0')
        keepText(job->warning, text);
}

void writeBytes(png_structp png, png_bytep data, size_t length) {
    auto* output = static_cast<RawBuffer*>(png_get_io_ptr(png));
    if (!rawAppend(*output, data, length))
        png_error(png, "out of memory for the PNG output");
}

void flushBytes(png_structp) {}

// The whole libpng call sequence. Returns false after a libpng error, whose text is then in
// job->message.
bool runWrite(WriteJob* job) {
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_write_fn(job->png, job->output, writeBytes, flushBytes);
    png_set_IHDR(job->png, job->info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(job->png, job->info);
    png_set_bgr(job->png);                // our rows are blue, green, red
    png_write_image(job->png, job->rows); // runs the seven Adam7 passes itself
    png_write_end(job->png, job->info);
    return true;
}

class Writer {
public:
    Writer() {
        job_.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job_, onError, onWarning);
        if (job_.png != nullptr)
            job_.info = png_create_info_struct(job_.png);
    }
    ~Writer() {
        if (job_.png != nullptr)
            png_destroy_write_struct(&job_.png, job_.info != nullptr ? &job_.info : nullptr);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool created() const { return job_.png != nullptr && job_.info != nullptr; }
    WriteJob& job() { return job_; }

private:
    WriteJob job_{};
};

} // namespace

bool encodePng(const BgrImage& image, OutputBytes& out, std::string& error) {
    Writer writer;
    if (!writer.created()) {
        error = "cannot create the libpng write structures";
        return false;
    }
    // A first guess at the size, so that the output rarely moves while it grows.
    (void)rawReserve(out.raw(), size_t(image.width) * size_t(image.height) + 4096);
    WriteJob& job = writer.job();
    job.output = &out.raw();
    job.width = static_cast<png_uint_32>(image.width);
    job.height = static_cast<png_uint_32>(image.height);
    // libpng takes non-const rows but copies each before transforming it.
    job.rows = const_cast<png_bytepp>(image.rows.data());
    if (!runWrite(&job)) {
        error = job.message;
        if (job.warning[0] != '\0')
            error += std::string(" (") + job.warning + ")";
        return false;
    }
    return true;
}

} // namespace imageconv
