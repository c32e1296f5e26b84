# Wine for the Windows tests: one prefix for the unit tests (no display needed) and one
# wineserver kept alive for the whole run, so that each test executable starts in ~0.3 s
# instead of ~3 s. Source this file, then call qv_wine_begin and qv_wine_end.

QV_WINE_ROOT=${QV_WINE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/wine}

qv_wine_begin() {
    export WINEPREFIX=$QV_WINE_ROOT/unit-prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$QV_WINE_ROOT"
        echo "== Creating the Wine prefix for the unit tests (~10 s, once)" >&2
        DISPLAY= wineboot -i >"$QV_WINE_ROOT/wineboot.log" 2>&1 || true
        # Its server is not the persistent one started below: let it end first.
        wineserver -w || true
    fi
    # Status 2: a server of this prefix runs already (a run that was cut short); it serves.
    wineserver -p || true
    # The unit tests need no display; without one they cannot reach the developer's screen
    # (and no desktop process is started that would outlive a test).
    unset DISPLAY
    # The prefix's services start with the first Windows program and live as long as the
    # persistent server. Started by the first test, they (and the server) would hold that
    # test's output pipe open and ctest would wait for its end forever: start them here.
    wineboot </dev/null >/dev/null 2>&1 || true
}

qv_wine_end() {
    wineserver -k 2>/dev/null || true
}
