# Install rules, in two components that become the two Debian packages (cmake/Packaging.cmake):
#   cli     quenlo-cli and quenlo-dtusim, their manual pages, bash completion for quenlo-cli;
#           no Qt, for gateways and servers;
#   window  quenlo with its menu entry, icons, AppStream data and manual page.
# Each has its own documentation folder: README, copyright and changelog. Manual pages are built
# from docs/man/*.scd with scdoc.

include(GNUInstallDirs)
# The package's folders must not take the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUENLO_HOMEPAGE "https://quenlo.org" CACHE STRING
    "The project's web address, for the AppStream data (screenshots are under /screenshots)")
option(QUENLO_MANPAGES "Build and install the manual pages (needs scdoc)" ON)

# Each program's component, which is also the name of its package.
set(QUENLO_COMPONENT_quenlo window)
set(QUENLO_COMPONENT_quenlo-cli cli)
set(QUENLO_COMPONENT_quenlo-dtusim cli)
set(QUENLO_PACKAGE_window quenlo)
set(QUENLO_PACKAGE_cli quenlo-cli)

set(QUENLO_PROGRAMS "")
set(QUENLO_COMPONENTS "")
foreach(program quenlo-cli quenlo-dtusim quenlo)
  if(TARGET ${program})
    list(APPEND QUENLO_PROGRAMS ${program})
    list(APPEND QUENLO_COMPONENTS ${QUENLO_COMPONENT_${program}})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT ${QUENLO_COMPONENT_${program}})
  endif()
endforeach()
list(REMOVE_DUPLICATES QUENLO_COMPONENTS)

set(QUENLO_DATA ${PROJECT_SOURCE_DIR}/data)
if(TARGET quenlo)
  install(FILES ${QUENLO_DATA}/${QUENLO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${QUENLO_DATA}/icons/${size}x${size}/${QUENLO_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT window)
  endforeach()
  install(FILES ${QUENLO_DATA}/icons/${QUENLO_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  configure_file(${QUENLO_DATA}/${QUENLO_APP_ID}.metainfo.xml
                 ${PROJECT_BINARY_DIR}/data/${QUENLO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${QUENLO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
endif()

if(TARGET quenlo-cli)
  install(FILES ${QUENLO_DATA}/completion/quenlo-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
endif()

# Each package's documents: its README, its copyright (the project's licence and the notices of
# what is compiled into its programs) and the changelog, compressed without a name or date.
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${changelog}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${changelog})
foreach(component ${QUENLO_COMPONENTS})
  set(package ${QUENLO_PACKAGE_${component}})
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${package}.copyright
          DESTINATION ${docdir} RENAME copyright COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${package}.README
          DESTINATION ${docdir} RENAME README COMPONENT ${component})
  install(FILES ${changelog} DESTINATION ${docdir} COMPONENT ${component})
endforeach()

# Manual pages: the version goes into each page's footer; pages are installed compressed.
# scdoc dates a page from SOURCE_DATE_EPOCH when it is set (scripts/package sets it from the
# last commit), otherwise from today. The date is taken when the build is configured and put
# into the command, so that a new date builds the pages again.
set(QUENLO_PAGE_DATE "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUENLO_PAGE_DATE "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} ")
endif()
find_program(QUENLO_SCDOC scdoc)
find_program(QUENLO_GZIP gzip)
# Every build makes the pages, so that a page that no longer builds is seen at once.
if(QUENLO_MANPAGES AND QUENLO_PROGRAMS AND (NOT QUENLO_SCDOC OR NOT QUENLO_GZIP))
  message(FATAL_ERROR "scdoc or gzip not found: install them (scripts/lib/packages.sh lists "
                      "scdoc) or configure with -DQUENLO_MANPAGES=OFF")
elseif(QUENLO_MANPAGES AND QUENLO_PROGRAMS)
  set(pages "")
  foreach(program ${QUENLO_PROGRAMS})
    set(source ${PROJECT_BINARY_DIR}/man/${program}.1.scd)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.scd ${source} @ONLY)
    add_custom_command(
      OUTPUT ${page}
      # Through a file, so that a page scdoc refuses fails the build instead of shipping cut.
      COMMAND sh -c "${QUENLO_PAGE_DATE}'${QUENLO_SCDOC}' < '${source}' > '${page}.roff' && '${QUENLO_GZIP}' -9n < '${page}.roff' > '${page}' && rm -f '${page}.roff'"
      DEPENDS ${source}
      COMMENT "Building manual page ${program}(1)"
      VERBATIM)
    list(APPEND pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT ${QUENLO_COMPONENT_${program}})
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
endif()
