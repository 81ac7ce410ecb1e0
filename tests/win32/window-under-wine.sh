#!/usr/bin/env bash
# quenlo.exe under wine, used as a person uses it, against the Linux simulator reached as COM9
# (wine-com9.sh): in each language the window opens, the port is typed into the port box and
# Open clicked, the loaded form is photographed, the session log file holds the unit's lines and
# the log pane's menu (right click, or the menu key) saves it where the user names it and opens
# its folder, the window's menu (a right click on the dialog) exports the unit's parameters to a
# file and imports them back from one with a value changed, which Save then writes to the unit,
# while a broken file changes nothing and says why, a changed value is saved with Enter and
# the unit then holds it, Esc on an open list closes the list and leaves the program running,
# the Factory question is answered No by Enter,
# the system menu's About entry opens the About box, Esc with unsaved changes asks first (Esc on
# the question keeps the program, Discard quits without writing); with a unit not restarted the
# title counts the wait until Close. Then what the window remembers: the next start shows the
# port last opened, opens where the window was moved to and speaks the language picked in the
# system menu (which told the user it applies from the next start). Last, a port that comes
# and goes while the window is open (written into the serial drivers' registry key and
# announced as the system announces it) comes into and leaves the port box's list. Starts with
# no session logs and nothing remembered.
#
# Usage: window-under-wine.sh QUENLO.EXE WINDOW-PROBE.EXE QUENLO-DTUSIM WORK-FOLDER [SHOTS-FOLDER]
# SHOTS-FOLDER receives quenlo-windows-en.png and quenlo-windows-zh.png. Needs DISPLAY (an X
# server with a window manager) and xdotool and ImageMagick's import. Exits non-zero after the
# first case that fails.
set -euo pipefail
quenlo=$1
probe=$2
sim=$3
work=$(realpath -m "$4")  # wine needs the link by its absolute path
shots=${5:-}
rm -rf "${work}"
mkdir -p "${work}"
test_name=window-under-wine
fail_files="quenlo.err probe.out sim.err"
source "$(dirname "$0")/wine-com9.sh"
source "$(dirname "$0")/window-keys.sh"
# A caret that does not blink: the same window then gives the same picture.
wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /t REG_SZ /d -1 /f >/dev/null
map_com9
# The session logs of these runs alone, where the program keeps them (%LOCALAPPDATA%).
logs="$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')\\Quenlo\\logs"
logs=$(winepath -u "${logs}" 2>/dev/null) || true
case "${logs}" in
  */Quenlo/logs) rm -rf "${logs}" ;;
  *) echo "window-under-wine: no LOCALAPPDATA in the prefix" >&2; exit 1 ;;
esac
# Nothing remembered from an earlier run: each run starts as on a new machine.
wine reg delete 'HKCU\Software\Quenlo' /f >/dev/null 2>&1 || true

# The window's controls (the dialog's IDs) and where they are, in the dialog's units.
readonly title=QuenloV
readonly box==Quenlo  # the caption of the window's questions
readonly id_yes=6 id_no=7
readonly wm_syscommand=274 idm_about=16
readonly id_save=1 id_log=1011 id_retry=1012 id_baud=1002 id_port=1000 id_open=1001
readonly idm_chinese=3616  # the system menu's Language > 中文
readonly dialog_width=363 dialog_height=294

trap 'stop_quenlo; stop_sim' EXIT


# click X Y: a click at a point of the dialog given in dialog units, scaled to the window's
# size in pixels, so that it holds whatever font the dialog's units come from.
click() {
  click_button 1 "$@"
}

# click_button BUTTON X Y: the same with a mouse button of choice (3: the right one).
click_button() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
  # Away first: a move with --sync waits for a motion, which never comes when the pointer
  # already stands at the point (Close where Open was clicked): xdotool gives up after 15 s.
  xdotool mousemove 0 0
  xdotool mousemove --window "${window}" --sync $(($2 * WIDTH / dialog_width)) \
    $(($3 * HEIGHT / dialog_height)) click "$1"
}

# type_port TEXT: puts TEXT into the port box's field in place of what it holds (the port
# remembered from the run before, say).
type_port() {
  click 100 25
  xdotool key --delay 20 End shift+Home
  xdotool type --delay 20 "$1"
}

# type_retry TEXT: puts TEXT into the retry edit in place of what it holds.
type_retry() {
  click 111 139
  xdotool key --delay 20 End shift+Home
  xdotool type --delay 20 "$1"
}

# open_log_menu right-click|menu-key: the log pane's context menu, by a right click on the pane
# or by the menu key with the pane's focus.
open_log_menu() {
  if [ "$1" = right-click ]; then
    click_button 3 180 230
  else
    click 180 230
    xdotool key Menu
  fi
}

# choose_in_window_menu ENTRY-NUMBER TITLE PATH [OFFERED]: the ENTRY-NUMBER-th entry of the
# window's menu (a right click on the dialog's background) opens the file dialog titled TITLE,
# which offers the file name OFFERED when given, and is given PATH (a Linux path) and closed by
# Enter.
choose_in_window_menu() {
  click_button 3 20 280
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
  probe text "=$2" 0 "$2" 10000 || fail_with_screen "no '$2' dialog"
  # The name the dialog offers (its name box is cmb13, 1148), typed over.
  if [ -n "${4:-}" ]; then
    probe text "=$2" 1148 "$4" 10000 || fail_with_screen "the '$2' dialog offers no $4"
  fi
  xdotool type --delay 20 "Z:${3//\//\\}"
  xdotool key Return
  probe gone "=$2" 10000 || fail_with_screen "the '$2' dialog stayed open"
}

# The parameter files, in English, with the unit loaded (retry 3).
run_parameter_files() {
  local exported="${work}/unit.json" changed="${work}/changed.json" broken="${work}/broken.json"
  case_started "the window's menu exports the unit's parameters as JSON"
  choose_in_window_menu 1 "Export parameters" "${exported}" COM9-unit.json
  find_window
  probe text "${title}" "${id_log}" "Parameters exported to" 10000 ||
    fail_with_screen "no log line of the export"
  # One entry per parameter, each with its value as the unit holds it.
  local flat
  flat=$(tr -d ' \n' <"${exported}" 2>/dev/null) || fail "no file exported"
  [ "$(grep -o '"value":' <<<"${flat}" | wc -l)" -eq 31 ] || fail "the export lacks parameters"
  grep -Eq '"retry":\{"label":"[^"]*","value":"3"\}' <<<"${flat}" || fail "the export lacks retry 3"
  grep -Eq '"peer-phone":\{"label":"[^"]*","value":"\+15550100199"\}' <<<"${flat}" ||
    fail "the export lacks the peer's phone"

  case_started "an imported file puts its changed value into the form; Save writes it"
  sed -z -E 's/("retry": \{[^}]*"value": ")3"/\15"/' "${exported}" >"${changed}"
  cmp -s "${exported}" "${changed}" && fail "the test's file has no changed value"
  choose_in_window_menu 2 "Import parameters" "${changed}"
  find_window
  probe text "${title}" "${id_retry}" 5 10000 || fail_with_screen "the import did not fill the form"
  probe text "${title}" "${id_log}" "Parameters imported" 10000 ||
    fail_with_screen "no log line of the import"
  xdotool key Return
  expect_state '"retryTimes": 5,'
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the save did not end"

  case_started "a broken file changes nothing and says why"
  printf '{"retry": "6",' >"${broken}"
  choose_in_window_menu 2 "Import parameters" "${broken}"
  # The message has the keyboard (the window is not activated under it: that waits in vain).
  probe text "${box}" 65535 "Nothing was imported" 10000 || fail_with_screen "no message on the broken file"
  probe text "${box}" 65535 "broken.json: " 100 || fail_with_screen "the message does not name the file"
  probe text "${title}" "${id_retry}" 5 100 || fail_with_screen "the broken file changed the form"
  xdotool key Return
  probe gone "${box}" 10000 || fail_with_screen "Enter did not close the message"
  find_window
}

# run_language LANG TEST-AT-LINE SHOT NO SAVE ABOUT SAVE-TITLE MENU-BY: one whole run of the
# program in the locale LANG, whose questions' buttons are named NO and SAVE, whose About box is
# titled ABOUT and Save log dialog SAVE-TITLE; the log menu is opened by MENU-BY (open_log_menu).
run_language() {
  local locale=$1 test_at=$2 shot=$3 no_button=$4 save_button=$5 about=$6 save_title=$7
  local menu_by=$8
  case_started "${locale}: the window opens"
  start_unit --pace off --latency 0
  LANG=${locale} LC_ALL=${locale} wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window

  case_started "${locale}: COM9 typed into the port box and Open clicked loads the unit"
  type_port COM9
  click 186 25  # Open
  probe text "${title}" "${id_log}" "${test_at}" 60000 || fail_with_screen "no '${test_at}' in the log"
  probe text "${title}" "${id_retry}" 3 30000 || fail_with_screen "the form was not filled"
  # Save is grey while a job runs.
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the load did not end"
  if [ -n "${shots}" ]; then
    mkdir -p "${shots}"
    # Without time stamps: the same window gives the same file.
    import -window "${window}" -define png:exclude-chunks=date,time "${shots}/${shot}"
  fi

  case_started "${locale}: the session log file holds the loaded unit's lines"
  local session
  session=$(ls -t "${logs}"/*.log 2>/dev/null | head -n 1) || true
  [ -n "${session}" ] || fail_with_screen "no session log in ${logs}"
  grep -qF -- "${test_at}" "${session}" || fail_with_screen "the session log lacks '${test_at}'"

  if [ "${menu_by}" = menu-key ]; then
    case_started "${locale}: the menu key on the form opens the window's menu; a cancelled export writes nothing"
    # With the focus on a button (Clear, which only empties the log pane) the menu is the
    # window's.
    click 236 280
    xdotool key Menu
    xdotool key Down Return
    probe text "=导出参数" 0 "导出参数" 10000 || fail_with_screen "no export dialog"
    xdotool key Escape
    probe gone "=导出参数" 10000 || fail_with_screen "Esc did not close the export dialog"
    if probe text "${title}" "${id_log}" "参数已导出" 100; then
      fail_with_screen "a cancelled export logged a file"
    fi
    find_window
  fi

  case_started "${locale}: the log pane's menu (${menu_by}) saves the log as the user names it"
  local saved="${work}/saved-${locale}.log"
  open_log_menu "${menu_by}"
  xdotool key Up Up Return  # the last entry but one
  probe text "=${save_title}" 0 "${save_title}" 10000 || fail_with_screen "no '${save_title}' dialog"
  xdotool type --delay 20 "Z:${saved//\//\\}"
  xdotool key Return
  probe gone "=${save_title}" 10000 || fail_with_screen "the save dialog stayed open"
  cmp -s "${session}" "${saved}" || fail_with_screen "the saved log is not the session log"
  find_window

  if [ "${menu_by}" = right-click ]; then
    case_started "${locale}: the log pane's menu opens the log folder"
    open_log_menu "${menu_by}"
    xdotool key Up Return  # the last entry
    local folder
    folder=$(timeout 30 xdotool search --sync --onlyvisible --name '^logs$' | head -n 1) ||
      fail_with_screen "no window of the log folder"
    xdotool windowactivate --sync "${folder}" key alt+F4
    find_window
    run_parameter_files
  fi

  case_started "${locale}: a changed value is saved with Enter"
  type_retry 7
  xdotool key Return
  expect_state '"retryTimes": 7,'
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the save did not end"

  case_started "${locale}: Esc closes an open list and leaves the program running"
  click 142 67  # the baud rate box's arrow
  probe dropped "${title}" "${id_baud}" 1 10000 || fail_with_screen "the baud rate list did not open"
  xdotool key Escape
  probe dropped "${title}" "${id_baud}" 0 10000 || fail_with_screen "Esc did not close the list"
  kill -0 "${quenlo_pid}" 2>/dev/null || fail_with_screen "the program ended on Esc in an open list"

  case_started "${locale}: the Factory question, answered by Enter, is No"
  click 178 280  # Factory
  probe text "${box}" "${id_no}" "${no_button}" 10000 || fail_with_screen "no Factory question"
  xdotool key Return
  probe gone "${box}" 10000 || fail_with_screen "Enter did not answer the question"
  # A reset would have greyed Save before the window answered again.
  probe enabled "${title}" "${id_save}" 100 || fail_with_screen "Enter reset the unit"

  case_started "${locale}: the system menu's About entry opens the About box, Enter closes it"
  probe post "${title}" "${wm_syscommand}" "${idm_about}" 10000 || fail_with_screen "no window to post to"
  probe text "=${about}" 0 "${about}" 10000 || fail_with_screen "no About box"
  xdotool key Return
  probe gone "=${about}" 10000 || fail_with_screen "Enter did not close the About box"

  case_started "${locale}: Esc with unsaved changes asks; Esc keeps the program, Discard quits"
  type_retry 8
  xdotool key Escape
  probe text "${box}" "${id_yes}" "${save_button}" 10000 || fail_with_screen "no unsaved question"
  xdotool key Escape
  probe gone "${box}" 10000 || fail_with_screen "Esc did not answer the question"
  kill -0 "${quenlo_pid}" 2>/dev/null || fail_with_screen "the program ended on Cancel"
  xdotool key Escape
  probe text "${box}" "${id_yes}" "${save_button}" 10000 || fail_with_screen "no second question"
  xdotool key d  # Discard
  probe gone "${title}" 20000 || fail_with_screen "Discard did not quit"
  local status=0
  timeout 20 tail --pid="${quenlo_pid}" -f /dev/null || fail_with_screen "the program did not end"
  wait "${quenlo_pid}" || status=$?
  quenlo_pid=
  [ "${status}" -eq 0 ] || fail_with_screen "the program ended with ${status}"
  # Neither the declined reset nor the discarded change reached the unit.
  expect_state '"retryTimes": 7,'
}

# A unit that is not restarted: the title counts the seconds waited; Close ends the wait.
run_waiting_title() {
  case_started "the title counts the wait for a unit not restarted; Close ends the wait"
  # Powered at its start, its boot prompt over before the port opens: it waits for a repower.
  start_unit --pace off --latency 0 --power-on start --boot-window 1
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window
  type_port COM9
  click 186 25  # Open
  probe text "${title}" 0 "Waiting for the DTU for 2 s" 20000 || fail_with_screen "no waiting title"
  click 186 25  # Close
  probe text "=QuenloV1.2.1" 0 QuenloV1.2.1 10000 || fail_with_screen "the title kept waiting"
  quit_by_escape
}

# What the window remembers in HKCU\Software\Quenlo: the runs above opened COM9.
run_remembered() {
  case_started "the next start shows the port last opened, not one typed since; the language is picked for the next start"
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window
  probe text "${title}" "${id_port}" COM9 10000 || fail_with_screen "the port box has no COM9"
  # Typed, never opened: not the port to remember.
  type_port COM77
  probe text "${title}" "${id_port}" COM77 10000 || fail_with_screen "COM77 was not typed"
  xdotool windowmove --sync "${window}" 37 29
  local X Y
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(X|Y)=')"
  local moved="${X},${Y}"
  probe post "${title}" "${wm_syscommand}" "${idm_chinese}" 10000 || fail_with_screen "no window to post to"
  probe text "${box}" 0 Quenlo 10000 || fail_with_screen "no message on the language"
  xdotool key Return
  probe gone "${box}" 10000 || fail_with_screen "Enter did not close the message"
  probe text "${title}" "${id_open}" Open 100 || fail_with_screen "the language changed at once"
  find_window
  quit_by_escape
  wine reg query 'HKCU\Software\Quenlo' 2>/dev/null | tr -d '\r' >"${work}/settings"
  grep -Eq 'LastPort +REG_SZ +COM9$' "${work}/settings" || fail "no LastPort COM9 in the registry"

  case_started "the next start is in the language picked, where the window was moved to"
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window
  probe text "${title}" "${id_open}" "打开串口" 10000 || fail_with_screen "the window is not in Chinese"
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(X|Y)=')"
  [ "${X},${Y}" = "${moved}" ] || fail_with_screen "the window opened at ${X},${Y}, not at ${moved}"
  quit_by_escape
}

# A port plugged in and pulled out while the window is open.
run_hotplug() {
  case_started "a port that comes and goes while the window is open comes into and leaves the port box"
  local serialcomm='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' device='\Device\QuenloWindowTest'
  wine reg delete "${serialcomm}" /v "${device}" /f >/dev/null 2>&1 || true
  wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window
  # The list of ports present at the start, without COM98.
  probe listed "${title}" "${id_port}" COM9 1 10000 || fail_with_screen "the port box did not list COM9"
  probe listed "${title}" "${id_port}" COM98 0 100 || fail_with_screen "COM98 listed before it came"
  wine reg add "${serialcomm}" /v "${device}" /t REG_SZ /d COM98 /f >/dev/null
  probe announce arrival COM98 || fail "the arrival could not be announced"
  probe listed "${title}" "${id_port}" COM98 1 10000 || fail_with_screen "the port box did not list COM98"
  # A registered port of the classic ten is its item, once.
  probe listed "${title}" "${id_port}" COM9 1 100 || fail_with_screen "the port box lists COM9 more than once"
  wine reg delete "${serialcomm}" /v "${device}" /f >/dev/null
  probe announce removal COM98 || fail "the removal could not be announced"
  probe listed "${title}" "${id_port}" COM98 0 10000 || fail_with_screen "the port box kept COM98"
  find_window
  quit_by_escape
}

run_language en_US.UTF-8 "Test AT sucessfully" quenlo-windows-en.png "&No" "&Save" "About Quenlo" \
  "Save log as" right-click
run_language zh_CN.UTF-8 "测试AT成功" quenlo-windows-zh.png "否(&N)" "保存(&S)" "关于 Quenlo" \
  "日志另存为" menu-key
run_waiting_title
stop_sim
run_remembered
run_hotplug
echo "--- window-under-wine: all cases passed (${SECONDS} s)"
