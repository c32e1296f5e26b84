// Saving a 1920 x 1080 screenshot: the program's whole save path (the canvas picture written
// to the intermediate BMP file, then the converter reading it and writing the target through
// its temporary file) against a bare libjpeg / libpng encode of the same pixels from memory.
// Prints a table of median and best times; run it with bench/run-save-bench.sh, which adds
// cjpeg and ImageMagick on the same BMP.
//
//   save_bench [--runs N] [--keep-bmp PATH]
#include "imageconv/imageconv.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio> // before jpeglib.h
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#if !defined(_WIN32)
#include "posix/write_file.h"
#endif

namespace {

namespace fs = std::filesystem;
// The picture's layout and its gradients are written for this exact size: 420 and 380 in the photo
// panel are 1920 - 1500 and 1080 - 700.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Top-down RGB: a title bar, a dark side panel, a light document area with lines of small
// dark glyph-like strokes, grid lines, a colour toolbar and one photo-like gradient panel.
std::vector<uint8_t> screenPicture() {
    // Every pixel is computed from its position alone, with no random source, so each run
    // compresses the same bytes and byte counts can be compared between runs.
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t r = 243, g = 243, b = 243;
            if (y < 32) {
                r = 0, g = 84, b = 166;
            } else if (x < 280) {
                r = 37, g = 40, b = 48;
                if (y % 28 < 16 && x > 24 && x < 200 && (x * 13 + y * 7) % 11 < 5)
                    r = g = b = 210; // light menu text
            } else if (y < 72) {
                const int icon = (x - 280) / 40;
                const bool inIcon = (x - 280) % 40 > 6 && (x - 280) % 40 < 34 && y > 40 && y < 66;
                // The products pass 255 for the later icons and wrap in the cast: icon 10 gives
                // red 530, stored as 18, and green 30.
                if (inIcon)
                    r = uint8_t(icon * 53), g = uint8_t(200 - icon * 17), b = uint8_t(icon * 91);
            } else if (x > 1500 && y > 700) {
                // A photo-like panel: smooth gradients with a little texture.
                r = uint8_t((x - 1500) * 255 / 420);
                // Stays within a byte: the last row, y = 1079, gives 379 * 255 / 380 = 254.
                g = uint8_t((y - 700) * 255 / 380);
                // The remainder of 0 to 16 keeps blue between 120 and 136, enough texture that
                // neighbouring pixels differ.
                b = uint8_t(128 + ((x * 7 + y * 3) % 17) - 8);
            } else {
                const bool textLine = (y - 80) % 22 < 14 && x > 320 && x < 1460;
                const int glyph = (x - 320) % 9;
                const bool stroke = glyph < 7 && ((x * 31 + (y / 22) * 17 + y * 3) % 13 < 4 ||
                                                  (glyph == 0 && (y - 80) % 22 < 12));
                // Splits the line into cells 9 pixels wide and blanks one in seven, shifted by 5
                // cells for each step of y / 22. At y = 88 that step is 4, so cell 1 (x from 329
                // to 337) is blank, as 1 + 20 is a multiple of 7.
                const bool gap = ((x - 320) / 9 + (y / 22) * 5) % 7 == 0; // between words
                if (textLine && stroke && !gap)
                    r = g = b = 28;
                // Comes after the text so that grid lines run across the strokes.
                if (x % 240 == 0 || (y - 72) % 180 == 0)
                    r = g = b = 200;
            }
            uint8_t* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
            p[0] = r, p[1] = g, p[2] = b;
        }
    }
    return rgb;
}

// The canvas picture as the program hands it over: a 24-bit bottom-up BMP file in memory.
std::vector<uint8_t> bmpFile(const std::vector<uint8_t>& rgb) {
    // BMP rows are padded to a multiple of 4 bytes. 1920 * 3 = 5760 already is one; a width of
    // 1921 would go from 5763 to 5764.
    const size_t stride = (size_t(kWidth) * 3 + 3) / 4 * 4;
    // Zero filling matters: header fields not set below, among them the compression type (0,
    // uncompressed), and any row padding rely on it.
    std::vector<uint8_t> f(54 + stride * kHeight, 0);
    // Writes byte by byte, lowest first, which gives the little-endian order BMP needs whatever
    // the host's own order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    // A positive height declares the rows bottom-up, which the row loop below has to match.
    put32(22, kHeight);
    f[26] = 1, f[28] = 24;
    put32(34, uint32_t(stride * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        // Picture row 0 lands in the last file row, at 54 + 5760 * 1079 = 6215094. The pixels also
        // change from RGB to BGR on the way.
        uint8_t* row = &f[54 + stride * size_t(kHeight - 1 - y)];
        const uint8_t* in = &rgb[size_t(y) * kWidth * 3];
        for (int x = 0; x < kWidth; ++x)
            row[3 * x] = in[3 * x + 2], row[3 * x + 1] = in[3 * x + 1], row[3 * x + 2] = in[3 * x];
    }
    return f;
}

// In C++20 u8string() yields char8_t text, which does not convert to std::string, so the bytes are
// copied over unchanged.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", utf8(path).c_str());
        std::exit(1);
    }
}

// The intermediate file as the program writes it: through the Linux program's own writer,
// which overwrites the file in place; elsewhere a plain truncating write.
void writeIntermediate(const fs::path& path, const std::vector<uint8_t>& bytes) {
#if !defined(_WIN32)
    if (posix::writeWholeFile(path.string(), bytes))
        return;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::exit(1);
#else
    writeFile(path, bytes);
#endif
}

// ---- bare libjpeg, with the converter's settings: q100 baseline, optimised, 4:4:4 ----

struct JpegError {
    // Must stay the first member: libjpeg only knows the address of pub, and onJpegError casts
    // that address back to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's default handler ends the process. An error_exit must not return either, so this jumps
// back to the setjmp in runBareJpeg, which then reports false.
[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Lives in bareJpeg's frame, outside the function that calls setjmp, so its contents are still
// defined after a longjmp and can be cleaned up. Only plain C data is used inside runBareJpeg,
// because a jump must not skip destructors.
struct BareJpeg {
    jpeg_compress_struct cinfo;
    JpegError error;
    unsigned char* out;
    unsigned long outSize;
    JSAMPROW* rows;
};

bool runBareJpeg(BareJpeg* job) {
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_compress(&job->cinfo);
    // out and outSize start as null and 0, which makes libjpeg allocate the buffer itself and grow
    // it as needed; bareJpeg frees it.
    jpeg_mem_dest(&job->cinfo, &job->out, &job->outSize);
    job->cinfo.image_width = kWidth;
    job->cinfo.image_height = kHeight;
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and would overwrite the quality, coding and sampling
    // choices if it came after them.
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, 100, TRUE);
    job->cinfo.optimize_coding = TRUE;
    // Component 0 is luma, 2 x 2 by default against 1 x 1 for chroma. Bringing it down to 1 x 1
    // turns chroma subsampling off.
    job->cinfo.comp_info[0].h_samp_factor = 1;
    job->cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&job->cinfo, TRUE);
    // One call may take fewer rows than it is offered, so each pass continues from next_scanline.
    while (job->cinfo.next_scanline < job->cinfo.image_height)
        jpeg_write_scanlines(&job->cinfo, job->rows + job->cinfo.next_scanline,
                             job->cinfo.image_height - job->cinfo.next_scanline);
    jpeg_finish_compress(&job->cinfo);
    return true;
}

// Returns the encoded size, or 0 on failure, which main treats as an error. The error manager has
// to be in place before runBareJpeg creates the compressor, since creation can already fail.
size_t bareJpeg(std::vector<JSAMPROW>& rows) {
    BareJpeg job{};
    job.cinfo.err = jpeg_std_error(&job.error.pub);
    job.error.pub.error_exit = onJpegError;
    job.rows = rows.data();
    const bool ok = runBareJpeg(&job);
    const size_t size = job.outSize;
    jpeg_destroy_compress(&job.cinfo);
    // Destroying the compressor does not release the memory destination's buffer; that belongs to
    // the caller.
    std::free(job.out);
    return ok ? size : 0;
}

// ---- bare libpng, with the converter's settings: 8-bit RGB, Adam7, library defaults ----

struct BarePng {
    png_structp png;
    png_infop info;
    png_bytepp rows;
    size_t size;
};

// Drops the encoded bytes and only adds up their number, so the bare PNG time holds no cost for
// storing the output.
void countBytes(png_structp png, png_bytep, size_t length) {
    static_cast<BarePng*>(png_get_io_ptr(png))->size += length;
}

// Passed instead of null, for which libpng would use its default flush and treat the job pointer
// as a FILE.
void noFlush(png_structp) {}

bool runBarePng(BarePng* job) {
    // libpng's default error handling jumps here, so this frame must still be active during every
    // write call below.
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_write_fn(job->png, job, countBytes, noFlush);
    png_set_IHDR(job->png, job->info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(job->png, job->info);
    // Runs all seven Adam7 passes itself, which is why it needs the row pointers of the whole
    // image at once.
    png_write_image(job->png, job->rows);
    png_write_end(job->png, job->info);
    return true;
}

size_t barePng(std::vector<png_bytep>& rows) {
    BarePng job{};
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    job.info = png_create_info_struct(job.png);
    job.rows = rows.data();
    // Either creation may have returned null; the destroy call below accepts that, so there is one
    // way out for success and failure.
    const bool ok = job.png != nullptr && job.info != nullptr && runBarePng(&job);
    png_destroy_write_struct(&job.png, &job.info);
    return ok ? job.size : 0;
}

struct Timing {
    double median = 0; // wall clock, ms
    double best = 0;
    double cpu = 0; // median processor time of this process, ms: less disturbed by other load
};

// Takes copies because it sorts them. Both lists must be non-empty. With 15 runs the median is
// element 7; an even count takes the upper of the two middle values. Wall and processor times are
// sorted apart, so their medians may come from different runs.
Timing summarize(std::vector<double> wall, std::vector<double> cpu) {
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.front(), cpu[cpu.size() / 2]};
}

// Times two jobs in alternation, so that a change in the machine's load during the run
// hits both alike and their ratio stays fair.
std::pair<Timing, Timing> timePair(int runs, const std::function<void()>& a,
                                   const std::function<void()>& b) {
    std::vector<double> wall[2], cpu[2];
    a(); // warm the caches and the page cache
    b();
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            // The processor clock is read outside the wall clock readings, so its own cost stays
            // out of the wall time.
            const std::clock_t cpuStart = std::clock();
            const auto start = std::chrono::steady_clock::now();
            (which == 0 ? a : b)();
            const auto end = std::chrono::steady_clock::now();
            const std::clock_t cpuEnd = std::clock();
            wall[which].push_back(std::chrono::duration<double, std::milli>(end - start).count());
            cpu[which].push_back(1000.0 * double(cpuEnd - cpuStart) / CLOCKS_PER_SEC);
        }
    }
    return {summarize(wall[0], cpu[0]), summarize(wall[1], cpu[1])};
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string keepBmp;
    // Arguments are read as name and value pairs: an unknown name is skipped with its value, and a
    // last name without a value is ignored. A count that is not a number becomes 1 run.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--keep-bmp") == 0)
            keepBmp = argv[i + 1];
    }

    const std::vector<uint8_t> rgb = screenPicture();
    const std::vector<uint8_t> bmp = bmpFile(rgb);
    if (!keepBmp.empty())
        writeFile(fs::path(std::u8string(keepBmp.begin(), keepBmp.end())), bmp);

    // The clock reading in the name keeps runs apart, as the whole directory is deleted at the
    // end.
    const fs::path dir =
        fs::temp_directory_path() /
        ("quenvale-save-bench-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const fs::path intermediate = dir / "dorrimcap.bmp";
    const std::string source = utf8(intermediate);

    // Both encoders read the same rows, pointing straight into rgb, which must therefore outlive
    // them. The const_cast is there because the libraries' row types are not const.
    std::vector<JSAMPROW> jpegRows(kHeight);
    std::vector<png_bytep> pngRows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        jpegRows[size_t(y)] = pngRows[size_t(y)] =
            const_cast<uint8_t*>(&rgb[size_t(y) * kWidth * 3]);

    int failures = 0;
    // Builds a job for timePair. The target and convert are captured by value since they end with
    // this call, while the job runs later; the rest are main's own variables and stay by
    // reference.
    auto full = [&](const char* name, const std::function<int(const std::string&)>& convert) {
        const std::string target = utf8(dir / name);
        return [&, target, convert] {
            writeIntermediate(intermediate, bmp);
            // Counts every failed conversion, the untimed warm-up included, so one bad run is
            // enough to fail the benchmark.
            failures += convert(target) != imageconv::kOk;
        };
    };
    size_t bareJpegBytes = 0, barePngBytes = 0;
    const auto [fullJpeg, bareJpegTime] =
        timePair(runs,
                 full("shot.jpg",
                      [&](const std::string& t) {
                          return imageconv::convertToJpeg(source, t, false, 100, true, 0);
                      }),
                 [&] { bareJpegBytes = bareJpeg(jpegRows); });
    const auto [fullPng, barePngTime] =
        timePair(runs,
                 full("shot.png",
                      [&](const std::string& t) { return imageconv::convertToPng(source, t, 24); }),
                 [&] { barePngBytes = barePng(pngRows); });
    // This pair has no goal: the write alone shows how much of each full save goes into the
    // intermediate file.
    const auto [fullBmp, writeOnly] = timePair(
        runs,
        full("shot.bmp", [&](const std::string& t) { return imageconv::convertToBmp(source, t); }),
        [&] { writeIntermediate(intermediate, bmp); });

    const auto size = [&](const char* name) {
        return static_cast<unsigned long long>(fs::file_size(dir / name));
    };
    std::printf("Saving a %dx%d screenshot, %d runs each, alternating full and bare (ms)\n\n",
                kWidth, kHeight, runs);
    std::printf("%-44s %8s %8s %8s %10s\n", "what", "median", "best", "cpu", "bytes");
    auto row = [](const char* what, const Timing& t, unsigned long long bytes) {
        std::printf("%-44s %8.1f %8.1f %8.1f %10llu\n", what, t.median, t.best, t.cpu, bytes);
    };
    row("full save JPEG (BMP file + converter)", fullJpeg, size("shot.jpg"));
    row("bare libjpeg q100 4:4:4 optimised, memory", bareJpegTime, bareJpegBytes);
    row("full save PNG (BMP file + converter)", fullPng, size("shot.png"));
    row("bare libpng Adam7 defaults, memory", barePngTime, barePngBytes);
    row("full save BMP (BMP file + converter)", fullBmp, size("shot.bmp"));
    row("intermediate BMP file write only", writeOnly, bmp.size());
    // The goals are judged on median wall time; the processor ratio is only printed. 57.5 ms
    // against 50 ms gives 1.15, which meets the JPEG goal but misses the PNG one.
    const double jpegRatio = fullJpeg.median / bareJpegTime.median;
    const double pngRatio = fullPng.median / barePngTime.median;
    std::printf("\nfull / bare JPEG: %.2fx wall, %.2fx cpu (goal <= 1.20x) %s\n", jpegRatio,
                fullJpeg.cpu / bareJpegTime.cpu, jpegRatio <= 1.2 ? "met" : "MISSED");
    std::printf("full / bare PNG:  %.2fx wall, %.2fx cpu (goal <= 1.10x) %s\n", pngRatio,
                fullPng.cpu / barePngTime.cpu, pngRatio <= 1.1 ? "met" : "MISSED");

    // Has to follow the table, which reads the target files' sizes. With the error code, a failed
    // clean-up neither throws nor changes the exit status.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    // A missed goal still exits with 0; only failed conversions or encodes return 1.
    if (failures != 0 || bareJpegBytes == 0 || barePngBytes == 0) {
        std::fprintf(stderr, "%d conversions failed\n", failures);
        return 1;
    }
    return 0;
}
