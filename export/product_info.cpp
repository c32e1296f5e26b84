// "二次开发技术支持", "查看其他产品", "关于": who makes the tool and where to find more.
#include "export/product_info.h"

#include "export/export.h"
#include "platform/shell.h"
#include "platform/window.h"

#if !defined(QUENVALE_SUPPORT_CONTACT_NUMBER) || !defined(QUENVALE_SHOP_PAGE_ADDRESS) ||           \
    !defined(QUENVALE_WEB_SITE_ADDRESS)
#error "export/CMakeLists.txt defines the maker's details"
#endif

const std::string_view supportContactNumber = QUENVALE_SUPPORT_CONTACT_NUMBER;
const std::string_view shopPageAddress = QUENVALE_SHOP_PAGE_ADDRESS;
const std::string_view webSiteAddress = QUENVALE_WEB_SITE_ADDRESS;

std::string supportContactText() {
    return "请联系QQ：" + std::string(supportContactNumber);
}

std::string aboutText() {
    // Four lines separated by CR LF, the message box's own line break, none after the last.
    std::string text = "版本信息: V1.0\r\n";
    text += "作者:Quenvale\r\n";
    text += "QQ：";
    text += supportContactNumber;
    text += "\r\n网站:";
    text += webSiteAddress;
    return text;
}

void showSupportContact() {
    platform::showMessageBox(supportContactText(), platform::MessageIcon::Information);
}

void openProductsPage() {
    platform::openWebAddress(shopPageAddress);
}

void showAbout() {
    platform::showMessageBox(aboutText(), platform::MessageIcon::Information);
}
