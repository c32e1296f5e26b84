// UTF-8 <-> UTF-16 through the real conversion functions.
#include "platform/win32/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf, ConvertsBothWaysExactly) {
    // The s suffix keeps the text after the embedded NUL, so both directions must go by length and
    // not stop at a terminator. For the surrogate pair, U+1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give D83D and lower ten DE00.
    const struct {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"empty", "", L""},
        {"ASCII", "dorrimcap.bmp", L"dorrimcap.bmp"},
        {"menu item", "显示器[10]", L"\u663E\u793A\u5668[10]"},
        {"caption with full-width colon", "信息：", L"\u4FE1\u606F\uFF1A"},
        {"ratio sign", "1∶1", L"1\u22361"},
        {"outside the BMP: a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"embedded NUL", "a\0b"s, L"a\0b"s},
        {"two-byte sequences", "\xC3\xA9\xC3\xBC", L"\u00E9\u00FC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::widen(c.utf8), c.utf16);
        EXPECT_EQ(win32::narrow(c.utf16), c.utf8);
    }
}

TEST(Utf, BrokenInputBecomesReplacementCharacters) {
    // Whatever the source, a text reaches the W call: nothing is dropped silently.
    EXPECT_EQ(win32::widen("a\xFF"
                           "b"),
              L"a\uFFFDb");
    // Both bytes together become one U+FFFD, not one each.
    EXPECT_EQ(win32::widen("\xE6\x98"), L"\uFFFD") << "a cut-off three-byte sequence";
    // D800 needs a low surrogate after it, but y follows; EF BF BD is U+FFFD in UTF-8, and y
    // survives.
    EXPECT_EQ(win32::narrow(L"x\xD800y"s), "x\xEF\xBF\xBDy") << "an unpaired surrogate";
}

} // namespace
