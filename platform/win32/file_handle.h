// The owner of one kernel file handle from CreateFileW, in the style of gdi_handles.h: closed
// when the owner goes, on every path; copying is deleted, so no handle is closed twice.
// Header-only on <windows.h> alone, so the converter's Windows file access uses it too
// without linking the backend.
#pragma once

#include <windows.h>

#include <utility>

namespace win32 {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~FileHandle() { close(); }

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Closes now; false when the data could not be written out (a write error that the
    // system delayed can only show here).
    bool close() {
        if (handle_ == INVALID_HANDLE_VALUE)
            return true;
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE handle_;
};

} // namespace win32
