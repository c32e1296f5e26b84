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
e2e_expect_start_menu "$outputs"
e2e_close_menu
e2e_park_pointer
e2e_wait "$E2E_DEADLINE" "the hint to be gone after the right click" e2e_no_colour_in_window "$E2E_WIN" ff0000

# The product information commands.
e2e_expect_product_info "$E2E_DIR/out/browser.log"

# Closing the window ends the program.
e2e_close_app
e2e_finish
