#!/usr/bin/env bash
# Makes the Windows packages from a Windows build: the setup program
# (quenlo-<version>-windows-x64-setup.exe, from quenlo.nsi) and the portable
# quenlo-<version>-windows-x64.zip, whose one folder holds the programs (without their debug
# sections), LICENSE.txt, NOTICES.txt (the notices of the libraries and of the compiler's
# runtime compiled in), README.txt (packaging/windows/README.txt) and the pictures it speaks
# of, the texts with Windows's CR LF line ends. The window (quenlo.exe) goes in when the build
# has it.
#
# Usage: make-packages.sh BUILD-FOLDER OUTPUT-FOLDER
# Every file is dated from SOURCE_DATE_EPOCH (by default the last commit), so the same
# programs give the same zip. Needs makensis (nsis), zip, git and mingw-w64's strip.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
out=$(realpath -m "$2")

version=$(sed -n 's/^project(Quenlo VERSION \([0-9.]*\).*/\1/p' "${root}/CMakeLists.txt")
[ -n "${version}" ] || { echo "make-packages: no version in CMakeLists.txt" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "${root}" log -1 --format=%ct) ||
    { echo "make-packages: set SOURCE_DATE_EPOCH or run in a git checkout" >&2; exit 1; }
fi
name="quenlo-${version}-windows-x64"

# What is shipped, with fixed dates and modes: zip and makensis both store them.
stage="${build}/package-stage"
rm -rf "${stage}"
mkdir -p "${stage}/${name}" "${out}"
# The build keeps its debug sections for the developers; what ships is stripped.
strip_program=x86_64-w64-mingw32-strip
command -v "${strip_program}" >/dev/null || { echo "make-packages: ${strip_program} is missing" >&2; exit 1; }
for program in quenlo-cli quenlo; do
  if [ -f "${build}/apps/${program}.exe" ]; then
    install -m 0755 -s --strip-program="${strip_program}" "${build}/apps/${program}.exe" \
      "${stage}/${name}/"
  fi
done
[ -f "${stage}/${name}/quenlo-cli.exe" ] || { echo "make-packages: ${build} has no quenlo-cli.exe" >&2; exit 1; }
# Texts as Windows's programs (Notepad among them) expect them: each line ended CR LF.
crlf() {
  sed 's/\r$//; s/$/\r/'
}
crlf <"${root}/LICENSE" >"${stage}/${name}/LICENSE.txt"
# The programs' own notices, then those of the compiler's runtime linked into them.
{ cat "${root}/packaging/quenlo-cli.copyright"; echo
  cat "${root}/packaging/windows/mingw-runtime.copyright"; } | crlf >"${stage}/${name}/NOTICES.txt"
crlf <"${root}/packaging/windows/README.txt" >"${stage}/${name}/README.txt"
mkdir -p "${stage}/${name}/pictures"
for picture in quenlo-windows-en quenlo-windows-zh quenlo-windows-dpi-96 quenlo-windows-dpi-144 \
               quenlo-windows-dpi-192; do
  install -m 0644 "${root}/docs/${picture}.png" "${stage}/${name}/pictures/"
done
chmod 0644 "${stage}/${name}"/*.txt
touch -h -d "@${SOURCE_DATE_EPOCH}" "${stage}/${name}" "${stage}/${name}"/* "${stage}/${name}/pictures"/*

# zip keeps local times: in UTC every machine writes the same. -X leaves out the owner's ids.
rm -f "${out}/${name}.zip"
(cd "${stage}" && find "${name}" -type f | LC_ALL=C sort |
   TZ=UTC zip -X -D -q -9 "${out}/${name}.zip" -@)

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="${version}" -DFILES="${stage}/${name}" -DICON="${build}/res/quenlo.ico" \
  -DOUTFILE="${out}/${name}-setup.exe" "${root}/packaging/windows/quenlo.nsi"
echo "${out}/${name}-setup.exe"
echo "${out}/${name}.zip"
