#!/usr/bin/env bash
# quenlo.exe under wine on a screen smaller than its form (a panel PC's 800x480): the window
# and its frame lie within the screen, the form scrolls, Tab onto Quit (at the form's bottom,
# out of view at first) scrolls Quit into view, and the wheel over the form's background
# scrolls it back. The screen with Quit in view is photographed into WORK-FOLDER. Whatever
# the window remembers from an earlier run stays: a remembered place is brought onto this
# screen. In Chinese, whose fonts wine finds for a Chinese locale.
#
# Usage: small-screen-under-wine.sh QUENLO.EXE WINDOW-PROBE.EXE WORK-FOLDER
# Needs DISPLAY (an X server of 800x480 with a window manager), xdotool, xwininfo, xprop and
# ImageMagick's import. Exits non-zero after the first case that fails.
set -euo pipefail
quenlo=$1
probe=$2
work=$(realpath -m "$3")
rm -rf "${work}"
mkdir -p "${work}"
test_name=small-screen-under-wine
fail_files="quenlo.err probe.out"
source "$(dirname "$0")/wine-com9.sh"
source "$(dirname "$0")/window-keys.sh"

readonly title=QuenloV
readonly id_quit=2

trap stop_quenlo EXIT

case_started "the window and its frame lie within the screen"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "${quenlo}" >/dev/null 2>"${work}/quenlo.err" &
quenlo_pid=$!
find_window
# Where the window's inside is on the screen (xdotool's position counts the frame twice).
X=$(xwininfo -id "${window}" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "${window}" | sed -n 's/.*Absolute upper-left Y: *//p')
eval "$(xdotool getwindowgeometry --shell "${window}" | grep -E '^(WIDTH|HEIGHT)=')"
# The window manager's frame around the window: left, right, top, bottom.
extents=$(xprop -id "${window}" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
outer="$((X - left)),$((Y - top)) to $((X + WIDTH + right)),$((Y + HEIGHT + bottom))"
if [ $((X - left)) -lt 0 ] || [ $((Y - top)) -lt 0 ] ||
   [ $((X + WIDTH + right)) -gt "${screen_width}" ] ||
   [ $((Y + HEIGHT + bottom)) -gt "${screen_height}" ]; then
  fail_with_screen "the window stands at ${outer}, off the ${screen_width}x${screen_height} screen"
fi

case_started "Quit, out of view at first, is scrolled into view by Tab"
probe inview "${title}" "${id_quit}" 0 5000 || fail_with_screen "Quit is in view at the start"
for ((tabs = 0; tabs < 40; ++tabs)); do
  probe focused "${title}" "${id_quit}" 100 && break
  xdotool key Tab
done
probe focused "${title}" "${id_quit}" 100 || fail_with_screen "Tab never reached Quit"
probe inview "${title}" "${id_quit}" 1 5000 || fail_with_screen "Quit has the focus out of view"
import -window root "${work}/small-screen.png"

case_started "the wheel over the form's background scrolls it back"
xdotool mousemove --window "${window}" 3 3 click --repeat 10 --delay 20 4
probe inview "${title}" "${id_quit}" 0 5000 || fail_with_screen "the wheel did not scroll the form"

case_started "Esc quits"
quit_by_escape
echo "--- ${test_name}: all cases passed (${SECONDS} s)"
