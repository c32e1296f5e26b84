#!/usr/bin/env bash
# The product information commands: the support message and the About text, exactly, in
# message boxes; the shop page handed to the browser (Wine's WineBrowser setting points at a
# script that records the address), and nothing shown when no browser can open it.
source "$(dirname "$0")/lib.sh"

qv_begin --layout one

record=$QV_ART/browser.sh
opened=$QV_ART/opened-address.txt
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$opened" >"$record"
chmod +x "$record"
browsers() { wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$1" /f \
    >/dev/null 2>&1 || qv_fail "cannot set the WineBrowser setting"; }
browsers "$record"

qv_start_app main
win=$(qv_wait_main_window)

about="版本信息: V1.0\\r\\n作者:Quenvale\\r\\nQQ：$QV_SUPPORT_NUMBER\\r\\n网站:$QV_WEB_ADDRESS"
qv_choose "$win" "$QV_ITEM_SUPPORT"
qv_expect_message main 1 "请联系QQ：$QV_SUPPORT_NUMBER"
qv_choose "$win" "$QV_ITEM_ABOUT"
qv_expect_message main 2 "$about"

qv_choose "$win" "$QV_ITEM_PRODUCTS"
qv_wait 30 "the browser to be started with the shop page" [ -s "$opened" ]
qv_expect_eq "address opened" "$QV_SHOP_ADDRESS" "$(cat "$opened")"

# No browser: nothing is shown (the next message box is the About box chosen after it) and
# the program goes on.
browsers /nonexistent/browser
qv_choose "$win" "$QV_ITEM_PRODUCTS"
qv_choose "$win" "$QV_ITEM_ABOUT"
qv_expect_message main 3 "$about"
qv_expect_eq "title" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" "$(qv_title "$win")"

qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
