// Identifiers of the program's resources, shared by the resource script (app/win32) and the
// backend that loads them. Plain #defines: the resource compiler reads this file too.
#pragma once

// The program's icon: the window's and the .exe file's.
#define QUENVALE_ICON_ID 1
