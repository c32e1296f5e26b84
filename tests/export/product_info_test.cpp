// The product information commands through the recording fake's message boxes and shell.
#include "export/export.h"
#include "export/product_info.h"

#include "export_fixture.h"

#include <algorithm>

namespace exporttest {
namespace {

// Cuts only at CR LF pairs and keeps whatever follows the last one, so "a\r\nb\r\n" gives "a", "b"
// and "", and an empty text gives one empty line. A lone CR or LF stays inside its line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

bool isWebAddress(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

using ProductInfoTest = ExportTest;

TEST_F(ProductInfoTest, AboutShowsExactlyFourLines) {
    showAbout();

    const auto& boxes = fake::window().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Information);
    const std::string& text = boxes[0].text;
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray line break";
    EXPECT_EQ(lines[0], "版本信息: V1.0");
    EXPECT_EQ(lines[1], "作者:Quenvale");
    // The colon here is the full-width one, unlike the ASCII colons in the other three lines; the
    // comparison is byte for byte.
    EXPECT_EQ(lines[2], "QQ：" + std::string(supportContactNumber));
    EXPECT_EQ(lines[3], "网站:" + std::string(webSiteAddress));
    EXPECT_TRUE(isWebAddress(webSiteAddress));
}

// The support message and the About text name the same contact number.
TEST_F(ProductInfoTest, SupportContactShowsTheNumberOfTheAboutText) {
    // The call order fixes the indexes below: box 0 is the support message, box 1 the About text.
    showSupportContact();
    showAbout();

    const auto& boxes = fake::window().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Information);
    const std::string prefix = "请联系QQ：";
    ASSERT_TRUE(boxes[0].text.starts_with(prefix)) << boxes[0].text;
    const std::string number = boxes[0].text.substr(prefix.size());
    // Checked separately because all_of is true for an empty range.
    EXPECT_FALSE(number.empty());
    EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
    })) << number;
    EXPECT_EQ(splitLines(boxes[1].text).at(2), "QQ：" + number);
}

TEST_F(ProductInfoTest, ProductsPageOpensTheShopAddressSilently) {
    openProductsPage();

    // Comparing the whole list also proves that the address was opened exactly once.
    EXPECT_EQ(fake::shell().webAddressesOpened,
              std::vector<std::string>{std::string(shopPageAddress)});
    EXPECT_TRUE(isWebAddress(shopPageAddress));
    EXPECT_TRUE(fake::window().messageBoxes.empty());
}

} // namespace
} // namespace exporttest
