# Cross-building for 64-bit ARM (Debian arm64) on an amd64 Debian machine, with Debian's cross
# compiler (crossbuild-essential-arm64) and the arm64 development packages installed through
# multiarch (dpkg --add-architecture arm64). Programs built for arm64 run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers come from the multiarch folders (/usr/lib/aarch64-linux-gnu, ...);
# programs that run during the build (Qt's moc) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Qt's host tools (moc) for a cross build.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Test programs (and CTest's test discovery) run under user-mode emulation.
find_program(QUENLO_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(QUENLO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLO_QEMU_AARCH64})
endif()

set(QUENLO_DEB_ARCH arm64)
