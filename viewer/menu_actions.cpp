// The binding of every menu item to its action. Items with children, separators and
// "隐藏窗口" have none.
#include "viewer/menu_actions.h"

#include "export/export.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/layout.h"
#include "viewer/refresh.h"

void onMenuItemChosen(platform::MenuItemId item) {
    using namespace menu;
    for (int32_t k = 1; k <= kMonitorMenuSlotCount; ++k)
        if (monitorSlotItem(k) == item) {
            selectMonitor(k);
            return;
        }
    switch (item) {
    case 开始:
        startRefresh();
        break;
    case 暂停:
        pauseRefresh();
        break;
    case 刷新500:
        setRefreshPeriod(500);
        break;
    case 刷新1000:
        setRefreshPeriod(1000);
        break;
    case 刷新1500:
        setRefreshPeriod(1500);
        break;
    case 刷新2000:
        setRefreshPeriod(2000);
        break;
    case 手动刷新:
        manualRefresh();
        break;
    case 一比一:
        setViewMode(ViewMode::OneToOne);
        break;
    case 按比例调整:
        setViewMode(ViewMode::Proportional);
        break;
    case 自由调整:
        setViewMode(ViewMode::Free);
        break;
    case 全部显示:
        showAllMonitors();
        break;
    case 复制到剪辑版:
        copyToClipboard();
        break;
    case 保存到文件:
        saveToFile();
        break;
    case 查看其他产品:
        openProductsPage();
        break;
    case 二次开发技术支持:
        showSupportContact();
        break;
    case 关于:
        showAbout();
        break;
    default: // "隐藏窗口": choosing it only closes the menu
        break;
    }
}
