# The window tests' common steps, sourced after wine-com9.sh by a script that sets work (its
# folder), probe (window-probe.exe), title (the start of the window's title) and starts the
# program in the background as quenlo_pid.

# A failure leaves a picture of the screen beside the programs' output.
fail_with_screen() {
  import -window root "${work}/failure.png" 2>/dev/null || true
  fail "$@"
}

# probe ARGS...: window-probe.exe; what it prints goes to probe.out.
probe() {
  wine "${probe}" "$@" >"${work}/probe.out" 2>/dev/null
}

# The window's X id in window, once it is shown; the window manager then gives it the keyboard.
window=
find_window() {
  # Searched again until found: a search that meets a window going away (a folder window
  # just closed) ends with an X error, which is no answer.
  local until=$((SECONDS + 60))
  window=""
  until [ -n "${window}" ]; do
    [ "${SECONDS}" -lt "${until}" ] || fail_with_screen "the window did not open"
    window=$(xdotool search --onlyvisible --name "^${title}" 2>/dev/null | head -n 1) || true
    [ -n "${window}" ] || sleep 0.2
  done
  xdotool windowactivate --sync "${window}" 2>/dev/null || true
  # Keys sent before the window has the focus are lost.
  xdotool windowfocus --sync "${window}"
}

# Esc quits the window (nothing unsaved in it); the program then ends.
quit_by_escape() {
  xdotool key Escape
  probe gone "${title}" 20000 || fail_with_screen "Esc did not quit"
  timeout 20 tail --pid="${quenlo_pid}" -f /dev/null || fail_with_screen "the program did not end"
  quenlo_pid=
}

# expect_state TEXT: waits (30 s at most) until the unit's state file holds TEXT.
expect_state() {
  timeout 30 bash -c "until grep -qF -- '$1' '${state}' 2>/dev/null; do sleep 0.1; done" ||
    fail "the unit's state has no '$1'"
}
