// Converter cases that need POSIX file system features: a folder in which not even root can
// create files, a FIFO where the source should be, and the permission bits of a replaced
// file.
#include "bmp_fixture.h"
#include "test_files.h"

#include "imageconv/imageconv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testfiles::readFile;
using testfiles::writeFile;

// Sets the immutable attribute of a folder (what `chattr +i` does) and always clears it
// again, so that the scratch folder can be removed whatever the test did.
class ImmutableFolder {
public:
    // The attribute is changed through a descriptor, and read-only is the way a folder can be
    // opened. If the open fails, set() stays false.
    explicit ImmutableFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flags are read first and one bit added, because the second call replaces the
            // whole set.
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Clears the bit only if the constructor set it, and rereads the flags so that the others are
    // kept. The descriptor must stay open until then.
    ~ImmutableFolder() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

// Lowers this process's file size limit, so that a write past it fails with EFBIG (the signal
// that would end the process is ignored meanwhile): a disk that fills up while the target is
// written. Both are restored on every path.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can meet the low limit while
    // SIGXFSZ still ends the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. With the hard limit untouched, a process without
        // privileges can raise it again in the destructor.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse: the limit is lifted before the old signal handling returns.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// Gives each test its own scratch folder with a small valid source.bmp. Locals of a test body are
// destroyed before this member, so an ImmutableFolder unlocks its folder before the scratch folder
// is removed.
class PosixConverter : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "source.bmp", fixture::makeBmp24(5, 4, fixture::screenLikePicture(5, 4)));
        source = dir.at("source.bmp");
    }
    testfiles::ScratchFolder dir;
    std::string source;
};

TEST_F(PosixConverter, ImmutableFolderGivesMinusFourAndKeepsItsFile) {
    fs::create_directory(dir / "locked");
    // The old file has to exist before the folder is locked, since nothing can be created in it
    // afterwards.
    writeFile(dir / "locked" / "shot.out", std::string_view("old"));
    ImmutableFolder locked(dir / "locked");
    if (!locked.set())
        GTEST_SKIP() << "cannot set the immutable attribute here (needs root on ext4/xfs/btrfs)";
    const std::string target = dir.at("locked/shot.out");
    const std::string fresh = dir.at("locked/fresh.out");
    EXPECT_EQ(imageconv::convertToJpeg(source, target, false, 100, true, 0),
              imageconv::kTargetFailed);
    EXPECT_EQ(imageconv::convertToBmp(source, target), imageconv::kTargetFailed);
    EXPECT_EQ(imageconv::convertToPng(source, fresh, 24), imageconv::kTargetFailed);
    // The attribute blocks creating, renaming and removing entries, but not writing into an
    // existing file. Finding "old" shows that the converter did not fall back on overwriting the
    // target in place.
    const std::vector<uint8_t> kept = readFile(dir / "locked" / "shot.out");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
    EXPECT_EQ(testfiles::folderEntries(dir / "locked"), std::vector<std::string>{"shot.out"});
}

TEST_F(PosixConverter, WriteFailingHalfwayKeepsTheOldTargetAndNoTemporaryFile) {
    // The source is 54 + 200 * 900 = 180054 bytes, so it must be written before the limit of 4096
    // applies.
    writeFile(dir / "big.bmp", fixture::makeBmp24(300, 200, fixture::screenLikePicture(300, 200)));
    // Lambdas without captures convert to this plain function pointer, giving the three converters
    // one signature.
    struct Target {
        const char* name;
        int (*convert)(const std::string& from, const std::string& to);
    };
    const Target targets[] = {
        {"shot.bmp",
         [](const std::string& f, const std::string& t) { return imageconv::convertToBmp(f, t); }},
        {"shot.png", [](const std::string& f,
                        const std::string& t) { return imageconv::convertToPng(f, t, 24); }},
        {"shot.jpg",
         [](const std::string& f, const std::string& t) {
             return imageconv::convertToJpeg(f, t, false, 100, true, 0);
         }},
    };
    for (const Target& target : targets) {
        const char* name = target.name;
        SCOPED_TRACE(name);
        writeFile(dir / name, std::string_view("old"));
        // Declared outside the block so that the checks run after the limit is lifted; the test's
        // own file writes must not hit it.
        int result = 0;
        {
            const FileSizeLimit limit(4096); // every output is larger
            result = target.convert(dir.at("big.bmp"), dir.at(name));
        }
        EXPECT_EQ(result, imageconv::kTargetFailed);
        const std::vector<uint8_t> kept = readFile(dir / name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
        // Ties the failure to the writing step, as the code alone does not say what went wrong
        // with the target.
        EXPECT_NE(imageconv::lastError().find("write"), std::string::npos)
            << imageconv::lastError();
    }
    // Comparing the complete listing catches a leftover temporary file under any name.
    EXPECT_EQ(
        testfiles::folderEntries(dir.path()),
        (std::vector<std::string>{"big.bmp", "shot.bmp", "shot.jpg", "shot.png", "source.bmp"}));
}

TEST_F(PosixConverter, FifoSourceGivesMinusThreeWithoutWaitingForAWriter) {
    // Opening a FIFO for reading normally blocks until a writer opens it. None ever does here, so
    // a converter that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0) << errno;
    EXPECT_EQ(imageconv::convertToPng(dir.at("pipe.bmp"), dir.at("out.png"), 24),
              imageconv::kSourceUnreadable);
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST_F(PosixConverter, ReplacedTargetKeepsItsPermissionBits) {
    // None of these is 0644, the usual result for a new file under umask 022, so a replacement
    // with default permissions is noticed. All three let the owner write, which the next round
    // needs to put "old" back.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        writeFile(dir / "private.png", std::string_view("old"));
        // chmod sets the bits exactly, whereas a mode given at creation would be filtered by the
        // umask.
        ASSERT_EQ(::chmod((dir / "private.png").c_str(), mode), 0);
        ASSERT_EQ(imageconv::convertToPng(source, dir.at("private.png"), 24), imageconv::kOk);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "private.png").c_str(), &info), 0);
        // st_mode also carries the file type, which the mask removes.
        EXPECT_EQ(info.st_mode & 0777, mode);
    }
}

} // namespace
