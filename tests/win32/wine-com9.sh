# Sourced by the tests under wine: a simulated unit reached as COM9. Wine's Ports key
# (HKLM\Software\Wine\Ports) names a symbolic link that each simulator points at its own
# pseudo-terminal. Wine rewrites its dosdevices links at every start, so they are not used.
#
# Needs ${sim} (the simulator) and ${work} (an absolute, empty folder). Gives ${link}, ${state}
# (the unit's state file), ${sim_pid}, and: map_com9, start_unit, stop_sim, fail, case_started,
# and stop_quenlo (ends the program started in the background as ${quenlo_pid}).
# WINEPREFIX names a prefix made beforehand; the wineserver started here is left running for
# the caller to end (wineserver -k).

link="${work}/com9"
state="${work}/state.json"
sim_pid=

# Maps COM9 to ${link}. The ports are mapped when wine starts: a new server, kept for all the
# cases (its processes hold no pipe of the caller's open).
map_com9() {
  wine reg add 'HKLM\Software\Wine\Ports' /v COM9 /t REG_SZ /d "${link}" /f >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

# Stops with the message and the files of ${work} named in ${fail_files} (default: out, err,
# sim.err) that hold something.
fail() {
  echo "${test_name:-under-wine}: FAILED: $*" >&2
  for file in ${fail_files:-out err sim.err}; do
    [ -s "${work}/${file}" ] && { echo "--- ${file}:" >&2; cat "${work}/${file}" >&2; }
  done
  exit 1
}

stop_sim() {
  [ -n "${sim_pid}" ] || return 0
  kill "${sim_pid}" 2>/dev/null || true
  wait "${sim_pid}" 2>/dev/null || true
  exec 3<&-
  sim_pid=
}

# A simulated unit on COM9 with the options given; returns once its port is there.
start_unit() {
  stop_sim
  rm -f "${state}" "${work}/sim.fifo"
  mkfifo "${work}/sim.fifo"
  "${sim}" --state "${state}" --link "${link}" "$@" \
    >"${work}/sim.fifo" 2>"${work}/sim.err" &
  sim_pid=$!
  # Kept open: the simulator prints its port, then the link and the state file are in place.
  exec 3<"${work}/sim.fifo"
  local port
  read -r -t 20 port <&3 || fail "the simulator did not start"
}

quenlo_pid=
stop_quenlo() {
  [ -n "${quenlo_pid}" ] || return 0
  kill "${quenlo_pid}" 2>/dev/null || true
  wait "${quenlo_pid}" 2>/dev/null || true
  quenlo_pid=
}

case_started() { echo "--- ${test_name:-under-wine}: $* (at ${SECONDS} s)"; }
