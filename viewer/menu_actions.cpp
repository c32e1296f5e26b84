// The binding of every menu item to its action, as its row in the menu's table names it.
#include "viewer/menu_actions.h"

#include "export/export.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/layout.h"
#include "viewer/refresh.h"

void onMenuItemChosen(platform::MenuItemId item) {
    // A monitor's item is reached through its slot, which the start-up fills.
    for (int32_t k = 1; k <= kMonitorMenuSlotCount; ++k)
        if (monitorSlotItem(k) == item) {
            selectMonitor(k);
            return;
        }
    const menu::Row* row = menu::rowOf(item);
    if (!row)
        return;
    using menu::Action;
    switch (row->action) {
    case Action::None: // "隐藏窗口": choosing it only closes the menu
    case Action::SelectMonitor:
        break;
    case Action::StartRefresh:
        startRefresh();
        break;
    case Action::PauseRefresh:
        pauseRefresh();
        break;
    case Action::SetRefreshPeriod:
        setRefreshPeriod(row->value);
        break;
    case Action::ManualRefresh:
        manualRefresh();
        break;
    case Action::OneToOne:
        setViewMode(ViewMode::OneToOne);
        break;
    case Action::Proportional:
        setViewMode(ViewMode::Proportional);
        break;
    case Action::Free:
        setViewMode(ViewMode::Free);
        break;
    case Action::ShowAllMonitors:
        showAllMonitors();
        break;
    case Action::CopyToClipboard:
        copyToClipboard();
        break;
    case Action::SaveToFile:
        saveToFile();
        break;
    case Action::OpenProductsPage:
        openProductsPage();
        break;
    case Action::ShowSupportContact:
        showSupportContact();
        break;
    case Action::ShowAbout:
        showAbout();
        break;
    }
}
