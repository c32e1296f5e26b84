#!/usr/bin/env bash
# Start-up on a Wayland desktop without a global-shortcut service: the message that no
# hotkey could be registered comes first, then the window with the title that names no
# hotkey, the white canvas with the red hint, and the menu with one monitor item per output;
# the product information commands; closing. Arguments: sway.sh's options.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
outputs=$(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | wc -l)

e2e_start_app
e2e_wait_window "the hotkey message, first" '^信息：$'
e2e_check "... before the main window" e2e_window_gone '^Quenvale - '
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_expect_eq "the title names no hotkey" "Quenvale - 多显示器截屏" "$(e2e_title)"
e2e_expect_eq "the window floats (it keeps its own size)" floating_con "$(e2e_con "$E2E_WIN" .type)"

# The first picture: a white canvas with the red hint.
e2e_park_pointer
e2e_shot "$E2E_WIN" "$E2E_DIR/start.png"
e2e_expect_eq "the canvas is white" ffffff "$(e2e_pixel "$E2E_DIR/start.png" 20 20)"
red=$(e2e_count_colour "$E2E_DIR/start.png" FF0000 "408x56+144+200")
e2e_check "the hint is written in red where the label lies ($red red pixels)" [ "$red" -gt 300 ]

# The menu at start: one monitor item per output.
e2e_open_menu 200 150
expected=$'开始\n[x] 暂停\n刷新时间\n  500\n  [x] 1000\n  1500\n  2000\n-\n手动刷新\n隐藏窗口\n-\n'
expected+=$'显示模式\n  [x] 1∶1\n  按比例调整\n  自由调整\n-\n显示器\n  [x] 全部显示\n'
for ((n = 1; n <= outputs; ++n)); do expected+="  显示器[$n]"$'\n'; done
expected+=$'-\n复制到剪辑版\n保存到文件\n-\n查看其他产品\n二次开发技术支持\n关于\n'
e2e_expect_eq "the menu at start, with $outputs monitor items" "${expected%$'\n'}" "$(e2e_last_menu)"
e2e_close_menu
e2e_park_pointer
e2e_wait "$E2E_DEADLINE" "the hint to be gone after the right click" e2e_no_colour_in_window "$E2E_WIN" ff0000

# The product information commands.
e2e_choose 关于
e2e_expect_message "版本信息: V1.0\n作者:Quenvale\nQQ：${QV_SUPPORT_NUMBER}\n网站:${QV_WEB_SITE_URL}"
e2e_choose 二次开发技术支持
e2e_expect_message "请联系QQ：${QV_SUPPORT_NUMBER}"
e2e_choose 查看其他产品
e2e_wait "$E2E_DEADLINE" "查看其他产品 to hand the shop page to the browser" \
    grep -qxF "$QV_SHOP_URL" "$E2E_DIR/out/browser.log"
e2e_check "查看其他产品 shows no message" [ "$(e2e_count "end of message box")" -eq "$E2E_MESSAGES_SEEN" ]

# Closing the window ends the program.
e2e_close_app
e2e_finish
