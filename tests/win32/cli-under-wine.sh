#!/usr/bin/env bash
# quenlo-cli.exe under wine against the Linux simulator. The simulator's pseudo-terminal is
# reached as COM9: wine's Ports key (HKLM\Software\Wine\Ports) names a symbolic link that each
# simulator points at its own pseudo-terminal. Wine rewrites its dosdevices links at every
# start, so they are not used.
#
# Usage: cli-under-wine.sh QUENLO-CLI.EXE QUENLO-DTUSIM WORK-FOLDER
# REFUSED_RUNS (default 1) repeats the refused write that many times.
# WINEPREFIX names a prefix made beforehand; the wineserver started here is left running for
# the caller to end (wineserver -k). Exits non-zero after the first case that fails, with the programs' output.
set -euo pipefail
cli=$1
sim=$2
work=$(realpath -m "$3")  # wine needs the link by its absolute path
rm -rf "${work}"
mkdir -p "${work}"
link="${work}/com9"
state="${work}/state.json"

wine reg add 'HKLM\Software\Wine\Ports' /v COM9 /t REG_SZ /d "${link}" /f >/dev/null
# The ports are mapped when wine starts: a new server, kept for all the cases (its processes
# hold no pipe of the caller's open).
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

sim_pid=
fail() {
  echo "cli-under-wine: FAILED: $*" >&2
  for file in out err sim.err; do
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
trap stop_sim EXIT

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
# A quick unit (extra options: its faults).
start_sim() {
  start_unit --pace off --latency 0 "$@"
}

# run_cli EXPECTED-STATUS ARGS...: quenlo-cli.exe on COM9 in English.
run_cli() {
  local expected=$1
  shift
  local status=0
  timeout 120 wine "${cli}" --port COM9 --lang en "$@" >"${work}/out" 2>"${work}/err" || status=$?
  [ "${status}" -eq "${expected}" ] || fail "quenlo-cli $* ended with ${status}, not ${expected}"
}

expect_in() {
  grep -qF -- "$2" "${work}/$1" || fail "no '$2' in ${1}"
}
expect_state() {
  grep -qF -- "$1" "${state}" || fail "the unit's state has no '$1'"
}

case_started() { echo "--- cli-under-wine: $* (at ${SECONDS} s)"; }

case_started "show"
start_sim
run_cli 0 show
expect_in out "retry            Retry Times:                3"
expect_in err "Test AT sucessfully"

case_started "set writes two values that the unit then holds"
run_cli 0 set retry=5 key-value=1234
expect_in out "retry  confirmed"
expect_in out "key-value  confirmed"
expect_state '"retryTimes": 5,'
expect_state '"keyValue": "1234"'

case_started "apply writes the values of a show --json file"
run_cli 0 --json show
sed '/"show-phone": {/,/}/ s/"value": "1"/"value": "0"/' "${work}/out" >"${work}/params.json"
cmp -s "${work}/out" "${work}/params.json" && fail "show --json has no show-phone of 1"
run_cli 0 apply 'Z:'"${work//\//\\}"'\params.json'
expect_state '"showPhoneNo": 0'

case_started "factory"
run_cli 0 factory
expect_state '"retryTimes": 3,'

case_started "a refused write is reported as refused, and the next value is still written"
for run in $(seq "${REFUSED_RUNS:-1}"); do
  start_sim --error-on AT+RETRY
  run_cli 6 --json set retry=5 key-value=1234
  expect_in out '"retry": "refused"'
  expect_in out '"key-value": "confirmed"'
  expect_in err "set retry times failed"
  expect_state '"retryTimes": 3,'
  expect_state '"keyValue": "1234"'
done

# Longer than a hundred of the driver's receiving windows in a row: a quiet unit is no
# vanished one.
case_started "a silent unit ends with the time-out's code"
start_sim --silent
run_cli 4 --timeout 8 show
expect_in err "did not answer \"at\""

# run_cli_until EXPECTED-STATUS LINE ACTION ARGS...: as run_cli, and runs ACTION once the log
# shows LINE; ACTION finds the command line's process id in ${cli_pid}.
run_cli_until() {
  local expected=$1 line=$2 action=$3
  shift 3
  : >"${work}/err"
  timeout 120 wine "${cli}" --port COM9 --lang en "$@" >"${work}/out" 2>"${work}/err" &
  cli_pid=$!
  # The action runs as soon as grep sees the line, not once tail ends with the program.
  (tail -n +1 -f --pid="${cli_pid}" "${work}/err" | { grep -q -m1 -F -- "${line}" && eval "${action}"; }) &
  local watcher=$!
  local status=0
  wait "${cli_pid}" || status=$?
  wait "${watcher}" || true
  [ "${status}" -eq "${expected}" ] || fail "quenlo-cli $* ended with ${status}, not ${expected}"
}

case_started "a unit that goes away in the middle of a save"
start_unit --pace off --latency 400
run_cli_until 3 "at+retry=5" 'kill -9 ${sim_pid}' set retry=5 key-value=1234
expect_in err ">>> COM Closed"

case_started "Ctrl-C closes the port and ends with 130"
start_sim --silent
run_cli_until 130 "waitting for repower" 'kill -INT ${cli_pid}' --timeout 100 show
expect_in err ">>> COM Closed"
stop_sim
echo "--- cli-under-wine: all cases passed (${SECONDS} s)"
