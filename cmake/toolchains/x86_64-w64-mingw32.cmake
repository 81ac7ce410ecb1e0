# Cross-building for 64-bit Windows on a Debian machine with mingw-w64, the variant with POSIX
# threads (g++-mingw-w64-x86-64-posix), so that std::thread and std::mutex work. The programs
# are linked statically: they need no DLL beside them. Test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 and later: CancelIoEx and the wide-character calls used by the platform layer.
# localtime_r and the other thread-safe POSIX calls that mingw-w64 offers.
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DUNICODE -D_UNICODE -D_POSIX_THREAD_SAFE_FUNCTIONS")

find_program(QUENLO_WINE NAMES wine wine64)
if(QUENLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLO_WINE})
endif()
