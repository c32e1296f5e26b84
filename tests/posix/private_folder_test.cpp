// The temporary folder must be private to the user (the intermediate file has a fixed name
// that another user could otherwise prepare as a symbolic link), and whole-file writes must
// never follow a symbolic link.
#include "platform/common/last_error.h"
#include "posix/private_folder.h"
#include "posix/write_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenvale-files-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    static unsigned mode(const std::string& p) {
        struct stat s {};
        return stat(p.c_str(), &s) == 0 ? s.st_mode & 0777 : 07777;
    }

    fs::path root_;
};

TEST_F(TemporaryFolder, UsesAPrivateRuntimeFolder) {
    fs::create_directory(path("runtime"));
    chmod(path("runtime").c_str(), 0700);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", path("runtime"));
    EXPECT_EQ(posix::privateTemporaryFolder(), path("runtime") + "/");
}

TEST_F(TemporaryFolder, PassesOverRuntimeFoldersOthersCouldUse) {
    // Open to others, a symbolic link, missing, relative: each falls back to the cache.
    fs::create_directory(path("open"));
    chmod(path("open").c_str(), 0755);
    fs::create_directory(path("real"));
    chmod(path("real").c_str(), 0700);
    fs::create_directory_symlink(path("real"), path("link"));
    ScopedEnvironment cache("XDG_CACHE_HOME", path("cache"));
    for (const std::string& runtime :
         {path("open"), path("link"), path("missing"), std::string("relative/dir")}) {
        ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(posix::privateTemporaryFolder(), path("cache") + "/quenvale/") << runtime;
    }
    EXPECT_EQ(mode(path("cache/quenvale")), 0700u);
}

TEST_F(TemporaryFolder, MakesItsCacheFolderPrivate) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnvironment cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnvironment home("HOME", path("home"));
    fs::create_directory(path("home"));
    // ~/.cache is missing: it is made; an existing quenvale folder open to others is closed.
    EXPECT_EQ(posix::privateTemporaryFolder(), path("home") + "/.cache/quenvale/");
    EXPECT_EQ(mode(path("home/.cache/quenvale")), 0700u);
    chmod(path("home/.cache/quenvale").c_str(), 0777);
    EXPECT_EQ(posix::privateTemporaryFolder(), path("home") + "/.cache/quenvale/");
    EXPECT_EQ(mode(path("home/.cache/quenvale")), 0700u);
}

TEST_F(TemporaryFolder, RefusesACacheFolderThatIsALink) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnvironment cache("XDG_CACHE_HOME", path("cache"));
    fs::create_directory(path("cache"));
    fs::create_directory(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), path("cache/quenvale"));
    EXPECT_EQ(posix::privateTemporaryFolder(), "");
}

TEST_F(TemporaryFolder, WritesWholeFilesAndNeverThroughALink) {
    const std::string file = path("file.bmp");
    ASSERT_TRUE(posix::writeWholeFile(file, std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // A shorter write truncates: nothing of the old content stays behind.
    ASSERT_TRUE(posix::writeWholeFile(file, std::vector<uint8_t>{9}));
    EXPECT_EQ(readBytes(file), std::vector<uint8_t>{9});
    // A longer one replaces every old byte and adds the rest.
    ASSERT_TRUE(posix::writeWholeFile(file, std::vector<uint8_t>{7, 6, 5}));
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{7, 6, 5}));
    ASSERT_TRUE(posix::writeWholeFile(file, std::vector<uint8_t>{}));
    EXPECT_EQ(fs::file_size(file), 0u);

    std::ofstream(path("victim")) << "keep";
    fs::create_symlink(path("victim"), path("trap.bmp"));
    EXPECT_FALSE(posix::writeWholeFile(path("trap.bmp"), std::vector<uint8_t>{1, 2, 3}));
    std::ifstream victim(path("victim"));
    std::string content;
    victim >> content;
    EXPECT_EQ(content, "keep");

    EXPECT_FALSE(posix::writeWholeFile(path("missing/file.bmp"), std::vector<uint8_t>{1}));
    // The system's answer is kept for debugging.
    const auto& error = platform::common::lastError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->where, "open " + path("missing/file.bmp"));
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_EQ(error->text, std::generic_category().message(ENOENT));
}

} // namespace
