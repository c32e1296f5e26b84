// Another Windows program for the end-to-end tests: it keeps the clipboard open, as a
// program busy pasting would, until the test lets it go; or it tells what the clipboard
// holds.
//
//     qv_clipboard_holder hold TEXT RELEASE   put TEXT on the clipboard, open it again and
//                                             keep it open; print "ready"; close it once the
//                                             file RELEASE exists, print "released"
//     qv_clipboard_holder show                print what the clipboard holds: "text T" for
//                                             Unicode text, "bitmap W H" for a CF_BITMAP
//                                             (one line each); exit 3 when it cannot be opened
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qv_clipboard_holder hold TEXT RELEASE | show\n");
    return 2;
}

std::wstring widen(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Opening can fail for a moment while another program (Wine's own clipboard service among
// them) has it open: try for up to five seconds.
bool openClipboardSoon() {
    for (int i = 0; i < 500; ++i) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(10);
    }
    return false;
}

bool putText(const std::wstring& text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void* locked = GlobalLock(memory);
    std::memcpy(locked, text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true; // the clipboard owns the memory now
}

int hold(const char* text, const char* release) {
    if (!openClipboardSoon()) {
        std::fprintf(stderr, "qv_clipboard_holder: cannot open the clipboard\n");
        return 1;
    }
    const bool put = putText(widen(text));
    CloseClipboard();
    if (!put || !openClipboardSoon()) {
        std::fprintf(stderr, "qv_clipboard_holder: cannot put the text or reopen\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const std::wstring releaseFile = widen(release);
    while (GetFileAttributesW(releaseFile.c_str()) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    CloseClipboard();
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}

int show() {
    if (!openClipboardSoon())
        return 3;
    if (HANDLE text = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(text))) {
            std::printf("text %s\n", narrow(chars).c_str());
            GlobalUnlock(text);
        }
    }
    if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
        BITMAP info{};
        if (GetObjectW(bitmap, sizeof info, &info))
            std::printf("bitmap %ld %ld\n", info.bmWidth, info.bmHeight);
    }
    CloseClipboard();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "show") == 0)
        return show();
    return usage();
}
