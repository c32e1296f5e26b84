// Live refresh and monitor selection: the two timers, the period, the selection commands
// and the refresh that grabs the selection and draws it over the whole canvas.
//
// Invariant kept by every operation: at most one timer runs, and a running timer fits the
// selection (时钟1 only while a monitor is selected, 时钟2 only for the whole desktop).
#pragma once

#include "platform/ids.h"

#include <cstdint>

void refreshMonitor();
void refreshDesktop();
void manualRefresh();
void startRefresh();
void pauseRefresh();
void setRefreshPeriod(int32_t milliseconds);
void showAllMonitors();
void selectMonitor(int32_t n);
void resetView();
// A timer's periodic event: process pending events, then the timer's own refresh.
void onTimerTick(platform::Timer timer);
