#!/usr/bin/env bash
# quenlo-cli.exe under wine against the Linux simulator, reached as COM9 (wine-com9.sh).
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
test_name=cli-under-wine
source "$(dirname "$0")/wine-com9.sh"
map_com9
trap stop_sim EXIT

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
expect_in err "never answered in it, not even \"at\""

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
