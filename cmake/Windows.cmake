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

# The same sources give the same programs: the linker writes no time into their headers.
add_link_options(-Wl,--no-insert-timestamp)

# Each program's icon and version details, compiled by mingw's windres. The icon is made from
# the PNG icons of the Linux packages (src/res/windows/make-icon.sh).
enable_language(RC)
find_program(QUENLO_ICOTOOL icotool)
if(NOT QUENLO_ICOTOOL)
  message(FATAL_ERROR "icotool is missing: install the packages of scripts/lib/packages.sh")
endif()
set(QUENLO_WINDOWS_ICON ${CMAKE_BINARY_DIR}/res/quenlo.ico)
set(QUENLO_WINDOWS_RES ${CMAKE_SOURCE_DIR}/src/res/windows)
file(GLOB QUENLO_ICON_PNGS ${CMAKE_SOURCE_DIR}/data/icons/*/org.quenlo.Quenlo.png)
add_custom_command(
  OUTPUT ${QUENLO_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/res
  COMMAND sh ${QUENLO_WINDOWS_RES}/make-icon.sh ${CMAKE_SOURCE_DIR}/data/icons ${QUENLO_WINDOWS_ICON}
  DEPENDS ${QUENLO_WINDOWS_RES}/make-icon.sh ${QUENLO_ICON_PNGS}
  COMMENT "Making the Windows icon")
add_custom_target(quenlo_windows_icon DEPENDS ${QUENLO_WINDOWS_ICON})

# Gives target (a program) the icon, the application manifest (src/res/windows/app.manifest.in)
# and a version resource: product Quenlo, the project's version, the MIT licence, and
# description as what the file is. A second call for the same
# target does nothing: a program has one version resource.
function(quenlo_windows_resources target description)
  get_target_property(done ${target} QUENLO_WINDOWS_RESOURCES)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES QUENLO_WINDOWS_RESOURCES ON)
  set(QUENLO_RC_NAME ${target})
  set(QUENLO_RC_DESCRIPTION "${description}")
  set(QUENLO_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${QUENLO_WINDOWS_RES}/app.manifest.in ${QUENLO_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${QUENLO_WINDOWS_RES}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${QUENLO_WINDOWS_ICON};${QUENLO_RC_MANIFEST}")
  add_dependencies(${target} quenlo_windows_icon)
endfunction()
