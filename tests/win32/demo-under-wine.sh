#!/usr/bin/env bash
# The built-in demo unit under wine, with no simulator program and no COM port: quenlo-cli.exe
# --port demo reads it (and passes --demo-option to it), and quenlo.exe --demo starts with the
# "Demo unit" entry chosen, which Open then loads into the form; its window's menu checks the
# unit, Export then names the unit in its file and the name it offers, and the console sends a
# command and recalls it with Up.
#
# Usage: demo-under-wine.sh QUENLO.EXE QUENLO-CLI.EXE WINDOW-PROBE.EXE WORK-FOLDER
# Needs DISPLAY (an X server with a window manager) and xdotool. WINEPREFIX names a prefix made
# beforehand. Exits non-zero after the first case that fails.
set -euo pipefail
quenlo=$1
cli=$2
probe=$3
work=$(realpath -m "$4")
rm -rf "${work}"
mkdir -p "${work}"
test_name=demo-under-wine
fail_files="out err quenlo.err probe.out"
sim=  # no simulator program: the unit runs inside the programs
source "$(dirname "$0")/wine-com9.sh"
source "$(dirname "$0")/window-keys.sh"

readonly title=QuenloV
readonly id_log=1011 id_retry=1012 id_port=1000 id_save=1
readonly dialog_width=363 dialog_height=294
trap stop_quenlo EXIT
# The window's remembered settings (its language among them) from earlier runs in this prefix
# would decide what the window shows.
wine reg delete 'HKCU\Software\Quenlo' /f >/dev/null 2>&1 || true

# click X Y [BUTTON]: a click (of the left button unless given) at a point of the dialog in
# dialog units, scaled to the window's pixels.
click() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "${window}" --sync $(($1 * WIDTH / dialog_width)) \
    $(($2 * HEIGHT / dialog_height)) click "${3:-1}"
}

# The console's window and its controls' ids: Send, the transcript, the command line.
readonly console_title="Quenlo – console" id_send=100 id_transcript=102 id_command=103
# The file dialog's name box.
readonly id_file_name=1148

case_started "quenlo-cli.exe --port demo show reads the demo unit"
status=0
timeout 120 wine "${cli}" --port demo --lang en show >"${work}/out" 2>"${work}/err" || status=$?
[ "${status}" -eq 0 ] || fail "quenlo-cli --port demo show ended with ${status}"
grep -qF "retry            Retry Times:                3" "${work}/out" || fail "no retry of 3"
grep -qF "Test AT sucessfully" "${work}/err" || fail "no answered at in the log"

case_started "--demo-option reaches the unit: a silent one ends with the time-out's code"
status=0
timeout 120 wine "${cli}" --port demo --demo-option=--silent --timeout 2 --lang en show \
  >"${work}/out" 2>"${work}/err" || status=$?
[ "${status}" -eq 4 ] || fail "a silent demo unit ended with ${status}, not 4"

case_started "quenlo.exe --demo: the port box shows the demo unit; Open loads it"
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "${quenlo}" --demo >/dev/null 2>"${work}/quenlo.err" &
quenlo_pid=$!
find_window
probe text "${title}" "${id_port}" "Demo unit" 10000 || fail_with_screen "the port box does not show the demo unit"
probe listed "${title}" "${id_port}" "Demo unit" 1 10000 || fail_with_screen "the port box does not list the demo unit"
click 186 25  # Open
probe text "${title}" "${id_log}" "Test AT sucessfully" 60000 || fail_with_screen "no answered at in the log"
probe text "${title}" "${id_retry}" 3 30000 || fail_with_screen "the form was not filled"
probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the load did not end"

case_started "the window's menu: Check the unit shows what the unit reports"
# Away first: a move with --sync waits for a motion, which never comes when the pointer
# already stands at the point.
xdotool mousemove 0 0
click 20 280 3
# Export, Import, Line view, Console, Check the unit.
for _ in 1 2 3 4 5; do xdotool key Down; done
xdotool key Return
probe text "${console_title}" "${id_transcript}" "signal          -65 dBm (good)" 30000 ||
  fail_with_screen "the check showed no signal: $(cat "${work}/probe.out")"
probe text "${console_title}" "${id_transcript}" "identification  SMS DTU SIM-0001" 1000 ||
  fail_with_screen "the check showed no identification"
probe enabled "${console_title}" "${id_send}" 30000 || fail_with_screen "Send stayed grey"

# focus_console: the console's window shown and given the keyboard.
focus_console() {
  # By the title's end: X's search takes its pattern in the C locale's bytes.
  console=$(xdotool search --onlyvisible --name " console\$" | head -n 1) || true
  [ -n "${console}" ] || fail_with_screen "the console's window is not shown"
  xdotool windowactivate --sync "${console}" 2>/dev/null || true
  xdotool windowfocus --sync "${console}"
}

case_started "Export after the check names the unit: its identity in the file and in the name offered"
# The console closed (hidden) first: it stands in front of the dialog's middle.
focus_console
xdotool key alt+F4
probe gone "${console_title}" 10000 || fail_with_screen "the console did not close"
find_window
xdotool mousemove 0 0
click 20 280 3
xdotool key Down Return
probe text "=Export parameters" 0 "Export parameters" 10000 || fail_with_screen "no export dialog"
probe text "=Export parameters" "${id_file_name}" "SMS DTU SIM-0001-Demo unit.json" 10000 ||
  fail_with_screen "the export offers no name after the unit: $(cat "${work}/probe.out")"
exported="${work}/named.json"
xdotool type --delay 20 "Z:${exported//\//\\}"
xdotool key Return
probe gone "=Export parameters" 10000 || fail_with_screen "the export dialog stayed open"
find_window
probe text "${title}" "${id_log}" "Parameters exported to" 10000 || fail_with_screen "no log line of the export"
[ "$(sed -n 2p "${exported}" 2>/dev/null)" = '  "identity": "SMS DTU SIM-0001",' ] ||
  fail "the exported file does not begin with the unit's identity: $(head -n 3 "${exported}" 2>/dev/null)"

case_started "the console sends a command, and Up and Down walk back to it and to the line typed"
xdotool mousemove 0 0
click 20 280 3
for _ in 1 2 3 4; do xdotool key Down; done  # Console
xdotool key Return
focus_console
xdotool type --delay 20 "AT+RETRY=7"
xdotool key Return
probe text "${console_title}" "${id_transcript}" "AT+RETRY=7: OK" 30000 ||
  fail_with_screen "the console's command was not answered: $(cat "${work}/probe.out")"
probe text "${console_title}" "${id_transcript}" "press Load before Save or Export" 1000 ||
  fail_with_screen "no note that the form may be stale"
probe enabled "${console_title}" "${id_send}" 30000 || fail_with_screen "Send stayed grey"
xdotool type --delay 20 "ati"
xdotool key Up
probe text "${console_title}" "${id_command}" "AT+RETRY=7" 10000 ||
  fail_with_screen "Up did not recall the command: $(cat "${work}/probe.out")"
xdotool key Down
probe text "${console_title}" "${id_command}" "ati" 10000 ||
  fail_with_screen "Down did not bring back the line typed: $(cat "${work}/probe.out")"
stop_quenlo

case_started "done"
