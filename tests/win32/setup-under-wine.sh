#!/usr/bin/env bash
# The Windows packages under wine: the programs carry their icon and version details, the zip
# holds the programs and the licence, and the setup program installs silently into Program
# Files, registers its uninstaller in Apps, gives a quenlo-cli.exe that runs from where it was
# installed and (with an X server) a quenlo.exe whose window shows from there, and uninstalls
# silently (as Apps' QuietUninstallString does) without a trace.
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
}

# The portable zip: one folder with the programs and the papers beside them.
folder="quenlo-${version}-windows-x64"
unzip -Z1 "${zip}" >"${work}/out" || fail "${zip} is no zip"
for entry in quenlo-cli.exe LICENSE.txt NOTICES.txt README.md; do
  grep -qx "${folder}/${entry}" "${work}/out" || fail "the zip lacks ${folder}/${entry}"
done
window=false
grep -qx "${folder}/quenlo.exe" "${work}/out" && window=true
# The runtime linked statically into the programs has its notices beside the project's.
unzip -p "${zip}" "${folder}/NOTICES.txt" >"${work}/notices"
for notice in "Files: CLI/*" "Files: mingw-w64-crt/*" "Files: mingw-w64-libraries/winpthreads/*" \
              "GCC Runtime Library Exception"; do
  grep -q -F "${notice}" "${work}/notices" || fail "NOTICES.txt lacks ${notice}"
done

echo "setup-under-wine: silent install"
wineserver -k 2>/dev/null || true
wine "${setup}" /S >"${work}/out" 2>"${work}/err" || fail "the setup ended with $?"
for file in quenlo-cli.exe LICENSE.txt NOTICES.txt README.md uninstall.exe; do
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

# The installed window, started from Program Files as the Start-menu entry starts it: it shows
# and closes. Only with an X server (DISPLAY set), where the window has somewhere to show.
if ${window} && [ -n "${DISPLAY:-}" ]; then
  echo "setup-under-wine: the installed window"
  (cd "${work}" && exec wine 'C:\Program Files\Quenlo\quenlo.exe') >"${work}/out" 2>"${work}/err" &
  quenlo_pid=$!
  shown=$(timeout 60 xdotool search --sync --onlyvisible --name '^QuenloV' | head -n 1) || true
  if [ -z "${shown}" ]; then
    kill "${quenlo_pid}" 2>/dev/null || true
    fail "the installed quenlo.exe showed no window"
  fi
  # Esc is Quit, as nothing was loaded: the program ends of itself.
  xdotool windowactivate --sync "${shown}" 2>/dev/null || true
  xdotool windowfocus --sync "${shown}"
  xdotool key Escape
  timeout 20 tail --pid="${quenlo_pid}" -f /dev/null || {
    kill "${quenlo_pid}" 2>/dev/null || true
    fail "the installed quenlo.exe did not end on Esc"
  }
  wait "${quenlo_pid}" || fail "the installed quenlo.exe ended with $?"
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
echo "setup-under-wine: passed"
