#!/usr/bin/env bash
# The Windows packages under wine: the programs carry their icon, version details and
# application manifest and no debug sections, the zip holds the programs, the licence and the
# Windows README (CR LF line ends) with its pictures, and the setup program installs silently
# into Program Files, puts the command line at the end of the user's PATH, registers its
# uninstaller in Apps, gives a quenlo-cli.exe that runs from where it was installed (and by its
# name alone, through PATH) and (with an X server) a quenlo.exe whose window shows from there
# and whose --version goes to a redirected output or, from a console, into a message box,
# and uninstalls silently (as Apps' QuietUninstallString does) without a trace, the PATH as it
# was before and the user's settings and session logs kept (silently, the question whether to
# remove them is answered No).
#
# Usage: setup-under-wine.sh VERSION SETUP.EXE PORTABLE.ZIP WORK-FOLDER
# WINEPREFIX names a prefix made beforehand; DISPLAY, when set, an X server with a window
# manager (and xdotool at hand). A running wineserver is ended here: the uninstaller hands
# over to a copy of itself, which only the server's end waits for.
set -euo pipefail
version=$1
setup=$(realpath "$2")
zip=$(realpath "$3")
work=$(realpath -m "$4")
rm -rf "${work}"
mkdir -p "${work}"
# Wine would copy Start-menu entries into this machine's own menu.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+${WINEDLLOVERRIDES};}winemenubuilder.exe=d"

installed="${WINEPREFIX}/drive_c/Program Files/Quenlo"
start_menu="${WINEPREFIX}/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlo'
environment_key='HKCU\Environment'
settings_key='HKCU\Software\Quenlo'

fail() {
  echo "setup-under-wine: FAILED: $*" >&2
  for file in out err; do
    [ -s "${work}/${file}" ] && { echo "--- ${file}:" >&2; cat "${work}/${file}" >&2; }
  done
  exit 1
}

# The version details Explorer shows, and the icon, in a Windows program.
check_resources() {
  local exe=$1
  wrestool --list "${exe}" >"${work}/out" 2>"${work}/err" || fail "${exe}: no resources"
  grep -q -- '--type=14 --name=128' "${work}/out" || fail "${exe}: no application icon"
  # The version block's texts are UTF-16: without their zero bytes each name runs into its value.
  wrestool --extract --raw --type=16 "${exe}" 2>"${work}/err" | tr -d '\0' >"${work}/out"
  local pair
  for pair in "ProductNameQuenlo" "ProductVersion${version}" "FileVersion${version}" \
              "LegalCopyright" "MIT License" "FileDescription"; do
    grep -a -q -F "${pair}" "${work}/out" || fail "${exe}: the version details lack ${pair}"
  done
  # The manifest: visual styles, per-monitor DPI awareness, the Windows versions supported.
  wrestool --extract --raw --type=24 --name=1 "${exe}" >"${work}/out" 2>"${work}/err" ||
    fail "${exe}: no application manifest"
  local part
  for part in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>true/pm<' \
              '>PerMonitorV2' 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
              'requestedExecutionLevel level="asInvoker"'; do
    grep -q -F "${part}" "${work}/out" || fail "${exe}: the manifest lacks ${part}"
  done
  x86_64-w64-mingw32-objdump -h "${exe}" >"${work}/out" 2>"${work}/err" || fail "${exe}: unreadable"
  if grep -q ' \.debug_' "${work}/out"; then fail "${exe}: debug sections are shipped"; fi
}

# Each line of a text for Windows ends CR LF.
check_crlf() {
  local file=$1 name=$2
  [ -s "${file}" ] || fail "${name} is empty"
  [ "$(grep -c $'\r$' "${file}")" -eq "$(wc -l <"${file}")" ] || fail "${name} has lines without CR LF"
  if grep -q $'\r\r' "${file}"; then fail "${name} has lines ending CR CR LF"; fi
}

# The portable zip: one folder with the programs and the papers beside them.
folder="quenlo-${version}-windows-x64"
unzip -Z1 "${zip}" >"${work}/listing" || fail "${zip} is no zip"
for entry in quenlo-cli.exe LICENSE.txt NOTICES.txt README.txt pictures/quenlo-windows-en.png \
             pictures/quenlo-windows-dpi-192.png; do
  grep -qx "${folder}/${entry}" "${work}/listing" || fail "the zip lacks ${folder}/${entry}"
done
# The README for Windows users, not the developers' (which begins with Debian).
for text in README.txt LICENSE.txt NOTICES.txt; do
  unzip -p "${zip}" "${folder}/${text}" >"${work}/text"
  check_crlf "${work}/text" "the zip's ${text}"
done
unzip -p "${zip}" "${folder}/README.txt" >"${work}/readme"
for part in "quenlo-cli ports" "COM3-unit.log" "PATH" "%LOCALAPPDATA%\Quenlo\logs"; do
  grep -q -F "${part}" "${work}/readme" || fail "the README does not speak of ${part}"
done
if grep -q -i "debian\|wine" "${work}/readme"; then fail "the zip's README is the developers'"; fi
unzip -p "${zip}" "${folder}/quenlo-cli.exe" >"${work}/zipped-cli.exe"
check_resources "${work}/zipped-cli.exe"
window=false
grep -qx "${folder}/quenlo.exe" "${work}/listing" && window=true
# The runtime linked statically into the programs has its notices beside the project's.
unzip -p "${zip}" "${folder}/NOTICES.txt" >"${work}/notices"
for notice in "Files: CLI/*" "Files: mingw-w64-crt/*" "Files: mingw-w64-libraries/winpthreads/*" \
              "GCC Runtime Library Exception"; do
  grep -q -F "${notice}" "${work}/notices" || fail "NOTICES.txt lacks ${notice}"
done

# The user's PATH before: the setup adds to it and the uninstaller leaves the rest. The user's
# settings and a session log, which a silent uninstall keeps.
user_path='C:\Tools;C:\Quenlo Tools'
wine reg add "${environment_key}" /v Path /t REG_EXPAND_SZ /d "${user_path}" /f >/dev/null 2>&1
wine reg add "${settings_key}" /v LastPort /t REG_SZ /d COM3 /f >/dev/null 2>&1
user_logs="${WINEPREFIX}/drive_c/users/$(id -un)/AppData/Local/Quenlo/logs"
mkdir -p "${user_logs}"
echo "a session" >"${user_logs}/session-setup-test.log"
path_value() {  # the user's PATH in the registry
  wine reg query "${environment_key}" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}

echo "setup-under-wine: silent install"
wineserver -k 2>/dev/null || true
wine "${setup}" /S >"${work}/out" 2>"${work}/err" || fail "the setup ended with $?"
[ "$(path_value)" = "${user_path};C:\Program Files\Quenlo" ] || fail "the user's PATH after the setup: $(path_value)"
for file in quenlo-cli.exe LICENSE.txt NOTICES.txt README.txt pictures/quenlo-windows-en.png uninstall.exe; do
  [ -f "${installed}/${file}" ] || fail "the setup did not install ${file}"
done
check_resources "${installed}/quenlo-cli.exe"
if ${window}; then
  [ -f "${installed}/quenlo.exe" ] || fail "the setup did not install quenlo.exe"
  check_resources "${installed}/quenlo.exe"
  # The setup speaks the system's language, English here.
  [ -f "${start_menu}/Quenlo.lnk" ] || fail "no Start-menu entry for the window"
fi

echo "setup-under-wine: the installed command line"
(cd "${work}" && wine 'C:\Program Files\Quenlo\quenlo-cli.exe' --version) \
  >"${work}/out" 2>"${work}/err" || fail "the installed quenlo-cli.exe --version failed"
grep -q "^quenlo-cli ${version}" "${work}/out" || fail "the installed program names no version ${version}"
check_crlf "${installed}/README.txt" "the installed README.txt"
# A new console finds the command line by its name.
wineserver -k 2>/dev/null || true
(cd "${work}" && wine cmd /c quenlo-cli --version) >"${work}/out" 2>"${work}/err" ||
  fail "quenlo-cli is not found on PATH"
grep -q "^quenlo-cli ${version}" "${work}/out" || fail "quenlo-cli on PATH names no version ${version}"

# The installed window, started from Program Files as the Start-menu entry starts it: it shows
# and closes. Only with an X server (DISPLAY set), where the window has somewhere to show.
# answer_and_end NAME-PATTERN KEY WHAT: the window named NAME-PATTERN of the program started in
# the background as ${quenlo_pid} shows, takes KEY, and the program then ends of itself.
answer_and_end() {
  local shown
  shown=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || true
  if [ -z "${shown}" ]; then
    kill "${quenlo_pid}" 2>/dev/null || true
    fail "$3 showed no window"
  fi
  xdotool windowactivate --sync "${shown}" 2>/dev/null || true
  xdotool windowfocus --sync "${shown}"
  xdotool key "$2"
  timeout 20 tail --pid="${quenlo_pid}" -f /dev/null || {
    kill "${quenlo_pid}" 2>/dev/null || true
    fail "$3 did not end on $2"
  }
  wait "${quenlo_pid}" || fail "$3 ended with $?"
}

if ${window} && [ -n "${DISPLAY:-}" ]; then
  echo "setup-under-wine: the installed window"
  (cd "${work}" && exec wine 'C:\Program Files\Quenlo\quenlo.exe') >"${work}/out" 2>"${work}/err" &
  quenlo_pid=$!
  # Esc is Quit, as nothing was loaded: the program ends of itself.
  answer_and_end '^QuenloV' Escape "the installed quenlo.exe"

  # The window program's --version: into a file where its output is redirected, in a message
  # box where it has nowhere to go (a console does not wait for a window program).
  echo "setup-under-wine: the installed window's --version"
  (cd "${work}" && wine 'C:\Program Files\Quenlo\quenlo.exe' --version) >"${work}/out" 2>"${work}/err" ||
    fail "the installed quenlo.exe --version failed"
  grep -q "^quenlo ${version}" "${work}/out" || fail "quenlo.exe --version wrote no version ${version}"
  # From a console of its own (wineconsole), as from the Start menu's Command Prompt.
  (cd "${installed}" && exec wine wineconsole cmd /c quenlo.exe --version) >"${work}/out" 2>"${work}/err" &
  quenlo_pid=$!
  answer_and_end '^Quenlo$' Return "quenlo.exe --version in a console"
fi

echo "setup-under-wine: the entry in Apps"
wine reg query "${uninstall_key}" 2>"${work}/err" | tr -d '\r' >"${work}/entry" ||
  fail "no uninstall entry"
value() {  # the data of one value of the entry
  sed -n "s/^ *$1 *REG_[A-Z_]* *//p" "${work}/entry"
}
[ "$(value DisplayName)" = "Quenlo" ] || fail "DisplayName: $(value DisplayName)"
[ "$(value DisplayVersion)" = "${version}" ] || fail "DisplayVersion: $(value DisplayVersion)"
[ -n "$(value Publisher)" ] || fail "no Publisher"
[ "$(value InstallLocation)" = 'C:\Program Files\Quenlo' ] ||
  fail "InstallLocation: $(value InstallLocation)"
[ "$(value UninstallString)" = '"C:\Program Files\Quenlo\uninstall.exe"' ] ||
  fail "UninstallString: $(value UninstallString)"
quiet=$(value QuietUninstallString)
[ "${quiet}" = '"C:\Program Files\Quenlo\uninstall.exe" /S' ] || fail "QuietUninstallString: ${quiet}"
# In KiB: the programs alone are more than one.
size=$(value EstimatedSize)
[ -n "${size}" ] && [ $((size)) -gt 1 ] || fail "EstimatedSize: ${size}"

echo "setup-under-wine: silent uninstall"
wineserver -k 2>/dev/null || true
uninstaller=${quiet%\" /S}
uninstaller=${uninstaller#\"}
wine "${uninstaller}" /S >"${work}/out" 2>"${work}/err" || fail "the uninstaller ended with $?"
wineserver -w  # its copy has ended, and with it the server
[ ! -e "${installed}" ] || fail "left behind: $(ls -A "${installed}")"
! ls "${start_menu}"/Quenlo*.lnk >/dev/null 2>&1 || fail "a Start-menu entry is left"
if wine reg query "${uninstall_key}" >"${work}/out" 2>&1; then
  fail "the uninstall entry is left"
fi
[ "$(path_value)" = "${user_path}" ] || fail "the user's PATH after uninstalling: $(path_value)"
wine reg query "${settings_key}" /v LastPort >/dev/null 2>&1 || fail "a silent uninstall removed the settings"
[ -f "${user_logs}/session-setup-test.log" ] || fail "a silent uninstall removed the session logs"

# Uninstalled as a user does, from Apps, with an X server: the question whether to remove the
# settings and logs, answered Yes, removes them.
if [ -n "${DISPLAY:-}" ]; then
  echo "setup-under-wine: uninstall asking about the settings and logs"
  wine "${setup}" /S >"${work}/out" 2>"${work}/err" || fail "the second setup ended with $?"
  wineserver -k 2>/dev/null || true
  wine 'C:\Program Files\Quenlo\uninstall.exe' >"${work}/out" 2>"${work}/err" &
  uninstall_pid=$!
  answer() {  # answer KEY: the key to the uninstaller's window in front, once it shows
    local shown
    shown=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quenlo .* Uninstall' | tail -n 1) ||
      fail "the uninstaller showed no window"
    xdotool windowactivate --sync "${shown}" 2>/dev/null || true
    xdotool key "$1"
  }
  answer Return  # the confirmation page's Uninstall
  # The question comes over the progress page; it is the window with the keyboard's focus.
  timeout 60 bash -c 'until [ "$(xdotool search --onlyvisible --name "^Quenlo .* Uninstall" | wc -l)" -ge 2 ]; do sleep 0.2; done' ||
    fail "the uninstaller asked nothing about the settings and logs"
  xdotool key y
  timeout 60 bash -c 'until [ "$(xdotool search --onlyvisible --name "^Quenlo .* Uninstall" | wc -l)" -le 1 ]; do sleep 0.2; done' ||
    fail "the question did not close"
  answer Return  # Close
  wineserver -w
  wait "${uninstall_pid}" 2>/dev/null || true
  [ ! -e "${installed}" ] || fail "left behind by the asking uninstaller: $(ls -A "${installed}")"
  if wine reg query "${settings_key}" >/dev/null 2>&1; then fail "Yes kept the settings"; fi
  [ ! -e "${user_logs}" ] || fail "Yes kept the session logs"
fi
wine reg delete "${settings_key}" /f >/dev/null 2>&1 || true
wine reg delete "${environment_key}" /v Path /f >/dev/null 2>&1 || true
rm -f "${user_logs}/session-setup-test.log"
echo "setup-under-wine: passed"
