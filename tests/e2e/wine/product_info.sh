#!/usr/bin/env bash
# The product information commands: the support message and the About text, exactly, in
# message boxes; the shop page handed to the browser (Wine's WineBrowser setting points at a
# script that records the address), and nothing shown when no browser can open it.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout one

record=$E2E_ART/browser.sh
opened=$E2E_ART/opened-address.txt
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$opened" >"$record"
chmod +x "$record"
browsers() { wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$1" /f \
    >/dev/null 2>&1 || e2e_fail "cannot set the WineBrowser setting"; }
browsers "$record"

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN

about="版本信息: V1.0\\r\\n作者:Quenvale\\r\\nQQ：$QV_SUPPORT_NUMBER\\r\\n网站:$QV_WEB_ADDRESS"
e2e_choose 二次开发技术支持
e2e_expect_message "请联系QQ：$QV_SUPPORT_NUMBER"
e2e_choose 关于
e2e_expect_message "$about"

e2e_choose 查看其他产品
e2e_wait 30 "the browser to be started with the shop page" [ -s "$opened" ]
e2e_expect_eq "address opened" "$QV_SHOP_ADDRESS" "$(cat "$opened")"

# No browser: nothing is shown (the next message box is the About box chosen after it) and
# the program goes on.
browsers /nonexistent/browser
e2e_choose 查看其他产品
e2e_choose 关于
e2e_expect_message "$about"
e2e_expect_eq "title" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" "$(e2e_title "$win")"

e2e_close_app
e2e_finish
