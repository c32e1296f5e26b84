// The save dialog's filter in Qt's form: Qt takes the patterns from the parentheses at the
// end of each name, separated by blanks; a wrong conversion offers no files or all files.
#include "platform/qt/file_filter.h"

#include <gtest/gtest.h>

using platform::qt::nameFilters;

TEST(FileFilter, ConvertsEachPair) {
    struct Case {
        const char* windows;
        std::vector<std::string> qt;
    } cases[] = {
        // The program's own filter: the names already show their pattern.
        {"JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp|PNG图片(*.png)|*.png",
         {"JPG图片(*.jpg)", "BMP图片(*.bmp)", "PNG图片(*.png)"}},
        // Names without their pattern get it appended.
        {"Pictures|*.jpg", {"Pictures (*.jpg)"}},
        // Several patterns: ';' on Windows, blanks for Qt, also inside a name.
        {"Images|*.jpg;*.png|Old(*.bmp;*.dib)|*.bmp;*.dib",
         {"Images (*.jpg *.png)", "Old(*.bmp *.dib)"}},
        // A last name without a pattern is not a pair.
        {"A|*.a|B", {"A (*.a)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameFilters(c.windows), c.qt) << c.windows;
}
