#!/usr/bin/env bash
# The built-in demo unit under wine, with no simulator program and no COM port: quenlo-cli.exe
# --port demo reads it (and passes --demo-option to it), and quenlo.exe --demo starts with the
# "Demo unit" entry chosen, which Open then loads into the form.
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

# click X Y: a click at a point of the dialog in dialog units, scaled to the window's pixels.
click() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "${window}" --sync $(($1 * WIDTH / dialog_width)) \
    $(($2 * HEIGHT / dialog_height)) click 1
}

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
stop_quenlo

case_started "done"
