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

case_started "ports: a USB adapter with the device manager's name and its serial number"
usb_key='HKLM\System\CurrentControlSet\Enum\USB\VID_0403&PID_6001'
serialcomm='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
forget_usb() {
  wine reg delete "${usb_key}" /f >/dev/null 2>&1 || true
  wine reg delete "${serialcomm}" /v '\Device\QuenloCliTest' /f >/dev/null 2>&1 || true
}
forget_usb
wine reg add "${usb_key}\A10K3Z" /v ClassGUID /t REG_SZ \
  /d '{4d36e978-e325-11ce-bfc1-08002be10318}' /f >/dev/null
wine reg add "${usb_key}\A10K3Z" /v FriendlyName /t REG_SZ /d 'USB Serial Port (COM3)' /f >/dev/null
wine reg add "${usb_key}\A10K3Z\Device Parameters" /v PortName /t REG_SZ /d COM3 /f >/dev/null
wine reg add "${serialcomm}" /v '\Device\QuenloCliTest' /t REG_SZ /d COM3 /f >/dev/null
status=0
timeout 60 wine "${cli}" ports >"${work}/out" 2>"${work}/err" || status=$?
forget_usb
[ "${status}" -eq 0 ] || fail "quenlo-cli ports ended with ${status}"
expect_in out $'COM3 (USB Serial Port (COM3), serial number A10K3Z)\r'
[ "$(grep -c '^COM3\b' "${work}/out")" -eq 1 ] || fail "COM3 is not listed once"

case_started "show, its log with each line ended CR LF once and no escape codes"
start_sim
run_cli 0 show
expect_in out "retry            Retry Times:                3"
expect_in err "Test AT sucessfully"
grep -q $'\r\r' "${work}/err" && fail "a line of the log ends CR CR LF"
grep -q $'\x1b' "${work}/err" && fail "the log holds escape codes"
[ "$(grep -c $'\r$' "${work}/err")" -eq "$(wc -l <"${work}/err")" ] || fail "a line of the log ends LF alone"

case_started "--log-dir: each unit's log and trace in files that Windows can make"
run_cli 0 --log-dir 'Z:'"${work//\//\\}"'\logs' show
run_folder=$(find "${work}/logs" -mindepth 1 -maxdepth 1 -type d)
[ -n "${run_folder}" ] || fail "--log-dir made no folder for the run"
[ -s "${run_folder}/COM9-unit.log" ] || fail "no COM9-unit.log in ${run_folder}: $(ls -A "${run_folder}")"
[ -s "${run_folder}/COM9-unit.trace" ] || fail "no COM9-unit.trace in ${run_folder}"
grep -q "Test AT sucessfully" "${run_folder}/COM9-unit.log" || fail "COM9-unit.log lacks the log"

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
