# What Quenlo needs from Debian 12 to build, test and run; sourced by the scripts.
QUENLO_PACKAGES=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev fonts-noto-cjk fonts-liberation2 qt6-translations-l10n
  libcli11-dev nlohmann-json3-dev libudev-dev libumockdev-dev umockdev
  xvfb xauth scdoc
)

# What scripts/package needs on top: Debian's packaging and checking tools, and the arm64
# cross toolchain with the arm64 libraries (through multiarch) and user-mode emulation.
QUENLO_PACKAGING_PACKAGES=(
  dpkg-dev file desktop-file-utils appstream lintian man-db groff-base bash-completion
  qt6-qpa-plugins
  crossbuild-essential-arm64 qemu-user-static
  libgtest-dev:arm64 libgmock-dev:arm64 qt6-base-dev:arm64 libgl-dev:arm64 libudev-dev:arm64
)

# What scripts/windows needs on top: the mingw-w64 cross compiler with POSIX threads (for
# std::thread), wine to run the Windows programs, and the googletest sources to build the tests
# for Windows. The simulator the programs are tested against is the Linux one. icoutils makes
# the programs' icon and reads their resources back; nsis, zip and unzip make and check the
# setup program and the portable zip. The window's test runs on Xvfb with a window manager
# (openbox), types and clicks with xdotool, waits for the window manager with xprop,
# photographs with ImageMagick; wine's own fonts hold the Chinese texts the default fonts lack.
QUENLO_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 googletest
  icoutils nsis zip unzip
  xvfb openbox xdotool x11-utils imagemagick fonts-wine
)

# Installs the given packages that are missing when running as root; otherwise prints the
# command and stops.
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "${pkg}" 2>/dev/null | grep -q "ok installed" || missing+=("${pkg}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 2
  fi
  echo "Installing: ${missing[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

ensure_packages() {
  install_missing "${QUENLO_PACKAGES[@]}"
}

# The packaging tools; arm64 packages need the architecture added to dpkg first.
ensure_packaging_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "The arm64 libraries come through multiarch. Enable it with:" >&2
      echo "  sudo dpkg --add-architecture arm64" >&2
      exit 2
    fi
    dpkg --add-architecture arm64
  fi
  install_missing "${QUENLO_PACKAGES[@]}" "${QUENLO_PACKAGING_PACKAGES[@]}"
}

ensure_windows_packages() {
  install_missing "${QUENLO_PACKAGES[@]}" "${QUENLO_WINDOWS_PACKAGES[@]}"
}
