// File access on Windows: UTF-8 paths become UTF-16 for CreateFileW, so names in any script
// work. The target is written to a CREATE_NEW temporary file in the same folder and moved
// over the target with MoveFileExW once complete.
#include "imageconv/file_io.h"
#include "platform/win32/file_handle.h"
#include "posix/temporary_name.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace imageconv {
namespace {

// Removes the temporary file on every path except the one that moved it into place.
class TemporaryFile {
public:
    // Must be given only a path whose file this process has just created, because the destructor
    // calls DeleteFileW on that name.
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_)
            DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // For use once the move has succeeded: the temporary name is free again by then, and a later
    // delete could hit somebody else's file.
    void keep() { kept_ = true; }

private:
    std::wstring path_;
    bool kept_ = false;
};

// UTF-8 to UTF-16; false for text that is not valid UTF-8.
bool widen(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    // MultiByteToWideChar fails on a length of 0 and takes its length as an int, so both cases are
    // refused before the cast.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(utf8.size());
    // This first call only measures. With the length passed explicitly no terminator is counted:
    // the 6 bytes of "é.bmp" give n = 5. MB_ERR_INVALID_CHARS makes malformed text fail; without
    // it, replacement characters would silently name another file.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(size_t(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n) ==
           n;
}

std::string describe(const char* call, const std::string& path, DWORD code) {
    return std::string(call) + " \"" + path + "\" failed with error " + std::to_string(code);
}

// Codes not listed, such as access denied or a sharing violation, mean that something is there but
// cannot be opened, which the caller reports as Unreadable.
bool meansMissing(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return true;
    default:
        return false;
    }
}

// The folder part of a path, separator included: "C:\x\", "C:" for "C:name", "" for "name".
std::wstring folderOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        return path.substr(0, separator + 1);
    // No backslash is added after the colon: "C:name" is relative to the current folder of drive
    // C, while "C:\" would be its root.
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2);
    return {};
}

// Widens char by char, which is right for ASCII only; paths from the caller have to go through
// widen.
std::wstring widenAscii(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

SourceRead readSourceFile(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& error) {
    std::wstring wide;
    if (!widen(path, wide)) {
        error = "the source path is not valid UTF-8";
        return SourceRead::Missing; // no file can have such a name
    }
    // Sharing write access lets a source be read while another program still has it open for
    // writing. It also means that the size can change during the read.
    win32::FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        error = describe("CreateFileW", path, code);
        return meansMissing(code) ? SourceRead::Missing : SourceRead::Unreadable;
    }
    // CreateFileW also opens pipes and devices such as the console, which have no file size to
    // read up to.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = "\"" + path + "\" is not a file on disk";
        return SourceRead::Unreadable;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        error = describe("GetFileSizeEx", path, GetLastError());
        return SourceRead::Unreadable;
    }
    // Tested before the resize, so an oversized file costs no memory.
    if (size.QuadPart < 0 || uint64_t(size.QuadPart) > kMaxSourceBytes) {
        error = "\"" + path + "\" is too large for a picture";
        return SourceRead::Unreadable;
    }
    bytes.resize(size_t(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        // ReadFile counts in 32 bits, so a request is capped at 1 GiB: a 1.5 GiB file takes at
        // least two turns.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) {
            error = describe("ReadFile", path, GetLastError());
            return SourceRead::Unreadable;
        }
        if (got == 0)
            break; // the file shrank meanwhile: what is there is all there is
        done += got;
    }
    bytes.resize(done);
    return SourceRead::Ok;
}

bool writeFileReplacing(const std::string& path, std::span<const uint8_t> bytes,
                        std::string& error) {
    std::wstring target;
    if (!widen(path, target)) {
        error = "the target path is not valid UTF-8";
        return false;
    }
    // Staying in the target's folder keeps the move on one volume; MoveFileExW without
    // MOVEFILE_COPY_ALLOWED cannot cross volumes.
    const std::wstring folder = folderOf(target);
    std::wstring temporaryPath;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Only a name clash leads to another attempt. Other errors, such as a missing folder, would
    // recur and end the call at once.
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporaryPath = folder + widenAscii(posix::temporaryLeafName(GetCurrentProcessId()));
        handle = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                error = describe("CreateFileW for a temporary file beside", path, code);
                return false;
            }
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = "no free temporary name beside \"" + path + "\"";
        return false;
    }
    win32::FileHandle file(handle);
    TemporaryFile temporary(temporaryPath);

    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write that reports success but stores nothing counts as a failure, otherwise the loop
        // would never end.
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            error = describe("WriteFile for", path, GetLastError());
            return false;
        }
        done += written;
    }
    // The handle was opened with share mode 0, so the move would hit a sharing violation while it
    // is still open.
    if (!file.close()) {
        error = describe("CloseHandle for", path, GetLastError());
        return false;
    }
    // First step that touches the target itself; without MOVEFILE_REPLACE_EXISTING an existing
    // target would make it fail.
    if (!MoveFileExW(temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = describe("MoveFileExW to", path, GetLastError());
        return false;
    }
    temporary.keep();
    return true;
}

} // namespace imageconv
