// The maker's details, fixed in the build (CMake cache variables
// QUENVALE_SUPPORT_CONTACT_NUMBER, QUENVALE_SHOP_PAGE_ADDRESS, QUENVALE_WEB_SITE_ADDRESS,
// checked when the build is configured).
#pragma once

#include <string>
#include <string_view>

extern const std::string_view supportContactNumber; // decimal digits (a QQ number)
extern const std::string_view shopPageAddress;      // http:// or https:// address
extern const std::string_view webSiteAddress;       // http:// or https:// address

// The texts of the two message boxes.
std::string supportContactText();
std::string aboutText();
