#!/usr/bin/env bash
# quenlo.exe under wine against the Linux simulator reached as COM9 (wine-com9.sh), as a user
# sees each Save's result and the advice of a silent unit. After a Save the field whose value
# the unit refused is framed red and the one it confirmed green, the pointer resting on the
# refused one shows why in a tool tip, typing in it takes its frame away and Load takes the
# other; the window with its marks and the screen with the tool tip are photographed into
# WORK-FOLDER (marks.png, tool-tip.png). A unit that takes "s" but never answers
# "at" turns the title into what to check once it has been silent for six seconds, and the
# log says it whole; a unit whose boot prompt never comes does the same after thirty seconds
# (the window's own times: the user waits as long). Starts with nothing remembered.
#
# Usage: marks-and-advice-under-wine.sh QUENLO.EXE WINDOW-PROBE.EXE QUENLO-DTUSIM WORK-FOLDER
# Needs DISPLAY (an X server with a window manager), xdotool and ImageMagick's import. Exits
# non-zero after the first case that fails.
set -euo pipefail
quenlo=$1
probe=$2
sim=$3
work=$(realpath -m "$4")  # wine needs the link by its absolute path
rm -rf "${work}"
mkdir -p "${work}"
test_name=marks-and-advice-under-wine
fail_files="quenlo.err probe.out sim.err"
source "$(dirname "$0")/wine-com9.sh"
source "$(dirname "$0")/window-keys.sh"
# A caret that does not blink: the same window then gives the same picture.
wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /t REG_SZ /d -1 /f >/dev/null
map_com9
wine reg delete 'HKCU\Software\Quenlo' /f >/dev/null 2>&1 || true

readonly title=QuenloV
readonly id_save=1 id_log=1011 id_retry=1012 id_interval=1013
readonly dialog_width=363 dialog_height=294
# The marks' colours: refused, confirmed.
readonly red=d32f2f green=3a8f3e

trap 'stop_quenlo; stop_sim' EXIT

# click X Y: a click at a point of the dialog in dialog units, scaled to the window's size.
click() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
  # Away first: a move with --sync waits for a motion, which never comes when the pointer
  # already stands at the point.
  xdotool mousemove 0 0
  xdotool mousemove --window "${window}" --sync $(($1 * WIDTH / dialog_width)) \
    $(($2 * HEIGHT / dialog_height)) click 1
}

# retype X Y TEXT: TEXT in place of what the edit at X Y holds.
retype() {
  click "$1" "$2"
  xdotool key --delay 20 End shift+Home
  xdotool type --delay 20 "$3"
}

# open_com9 UNIT-OPTIONS...: a unit with those options on COM9, the window started and COM9
# typed into its port box and opened.
open_com9() {
  start_unit "$@"
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
  quenlo_pid=$!
  find_window
  retype 100 25 COM9
  click 186 25  # Open
}

run_save_marks() {
  case_started "after Save the refused field is framed red, the confirmed one green"
  open_com9 --pace off --latency 0 --error-on AT+RETRY
  probe text "${title}" "${id_retry}" 3 60000 || fail_with_screen "the form was not filled"
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the load did not end"
  # Nothing is framed before a Save.
  probe frame "${title}" "${id_retry}" "!${red}" 100 || fail_with_screen "a mark before any Save"
  retype 111 139 5   # retry: refused
  retype 290 139 80  # byte interval: confirmed
  xdotool key Return
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the save did not end"
  expect_state '"byteIntervalMs": 80,'
  probe frame "${title}" "${id_retry}" "${red}" 10000 || fail_with_screen "retry is not framed red"
  probe frame "${title}" "${id_interval}" "${green}" 10000 ||
    fail_with_screen "the byte interval is not framed green"
  import -window "${window}" "${work}/marks.png"

  case_started "the pointer on the refused field shows why in a tool tip"
  xdotool mousemove 0 0
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "${window}" --sync $((111 * WIDTH / dialog_width)) \
    $((139 * HEIGHT / dialog_height))
  # A tool tip's window answers with the text it shows.
  probe text "Not saved:" 0 "the unit refused this value (ERROR)" 10000 ||
    fail_with_screen "no tool tip on the refused field"
  import -window root "${work}/tool-tip.png"

  case_started "typing in the refused field takes its frame away; Load takes the other"
  retype 111 139 6
  probe frame "${title}" "${id_retry}" "!${red}" 10000 || fail_with_screen "typing kept the red frame"
  probe frame "${title}" "${id_interval}" "${green}" 100 || fail_with_screen "the green frame went too"
  click 120 280  # Load
  probe text "${title}" "${id_retry}" 3 30000 || fail_with_screen "Load did not read the unit"
  probe enabled "${title}" "${id_save}" 30000 || fail_with_screen "the load did not end"
  probe frame "${title}" "${id_interval}" "!${green}" 10000 || fail_with_screen "Load kept the green frame"
  quit_by_escape
}

# close_and_quit: Close ends the wait and gives the title back; Esc quits.
close_and_quit() {
  click 186 25  # Close
  probe text "=QuenloV1.2.1" 0 QuenloV1.2.1 10000 || fail_with_screen "Close left the title as it was"
  quit_by_escape
}

run_silent_unit() {
  case_started "a unit silent to at: the title says what to check after 6 s, the log says it whole"
  open_com9 --pace off --latency 0 --ignore at
  probe text "${title}" 0 "No answer to AT for 6 s: check cable, port, power, other programs" 30000 ||
    fail_with_screen "no advice in the title"
  probe text "${title}" "${id_log}" "has not answered AT in 6 s. Check that the cable" 10000 ||
    fail_with_screen "no advice in the log"
  close_and_quit

  case_started "no boot prompt: the title says what to check after 30 s, the log says it whole"
  # Powered at its start, its boot prompt over before the port opens: it waits for a repower.
  open_com9 --pace off --latency 0 --power-on start --boot-window 1
  probe text "${title}" 0 "Waiting for the DTU for" 20000 || fail_with_screen "no waiting title"
  probe text "${title}" 0 "No boot prompt for 30 s: check cable, port, power, other programs" 45000 ||
    fail_with_screen "no advice in the title"
  probe text "${title}" "${id_log}" "No boot prompt from the unit in 30 s. Check that the cable" 10000 ||
    fail_with_screen "no advice in the log"
  close_and_quit
}

run_save_marks
run_silent_unit
echo "--- ${test_name}: all cases passed (${SECONDS} s)"
