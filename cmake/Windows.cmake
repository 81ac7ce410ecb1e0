# What a Windows build (cmake/toolchains/x86_64-w64-mingw32.cmake) takes from this Debian
# machine: the header-only libraries of the build machine, and GoogleTest built for the target
# from Debian's googletest sources.

# CLI11 and nlohmann-json are headers only. Only their own folders are handed to the cross
# compiler, through links in the build folder: the rest of /usr/include is the C library of
# Linux and must stay out of a Windows build.
set(QUENLO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QUENLO_HOST_HEADERS})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install the packages of scripts/lib/packages.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${QUENLO_HOST_HEADERS}/${folder} SYMBOLIC)
endforeach()
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QUENLO_HOST_HEADERS})
endforeach()
set(CLI11_FOUND TRUE)
set(nlohmann_json_FOUND TRUE)

set(QUENLO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "Debian's googletest sources")

# GoogleTest and GoogleMock for the target, under the names find_package(GTest) gives.
macro(quenlo_googletest_from_source)
  if(NOT EXISTS ${QUENLO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${QUENLO_GOOGLETEST_SOURCE} is missing: install Debian's googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUENLO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endmacro()
