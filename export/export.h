// The export commands of the right-click menu: save the canvas picture to an image file,
// copy it to the clipboard, and the three product information commands. The viewer binds
// the menu items "保存到文件", "复制到剪辑版", "二次开发技术支持", "查看其他产品" and "关于" to
// them.
#pragma once

void saveToFile();
void copyToClipboard();
void showSupportContact();
void openProductsPage();
void showAbout();
