#!/bin/sh
# Makes the Windows icon (.ico) from the application's PNG icons, the same ones the Linux
# packages install: every size in one file, the 256-pixel one kept as PNG (as Windows expects
# it), the smaller ones as 32-bit bitmaps (with their alpha) for older readers. The same PNGs give the same bytes.
#
# Usage: make-icon.sh ICONS-FOLDER OUTPUT.ico   (ICONS-FOLDER holds <n>x<n>/<name>.png)
set -eu
icons=$1
out=$2
name=org.quenlo.Quenlo
small=""
for size in 16 32 48 64 128; do
  small="${small} ${icons}/${size}x${size}/${name}.png"
done
# shellcheck disable=SC2086 # one argument per file; the paths hold no blanks
icotool --create --output="${out}.tmp" --bit-depth=32 ${small} --raw="${icons}/256x256/${name}.png"
mv "${out}.tmp" "${out}"
