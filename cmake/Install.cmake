# Install rules: the programs, and for the window its menu entry, icons and AppStream data;
# manual pages (built from docs/man/*.scd with scdoc) and bash completion for the command line.

include(GNUInstallDirs)
# The documentation folder is named after the package, in lower case as Debian wants it (Qt's
# package files may have set CMAKE_INSTALL_DOCDIR from the project's name already).
set(QUENLO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quenlo)
# The package's folders must not take the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUENLO_HOMEPAGE "https://quenlo.org" CACHE STRING
    "The project's web address, for the AppStream data (screenshots are under /screenshots)")
option(QUENLO_MANPAGES "Build and install the manual pages (needs scdoc)" ON)

set(QUENLO_PROGRAMS "")
foreach(program quenlo quenlo-cli quenlo-dtusim)
  if(TARGET ${program})
    list(APPEND QUENLO_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${QUENLO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(QUENLO_DATA ${PROJECT_SOURCE_DIR}/data)
if(TARGET quenlo)
  install(FILES ${QUENLO_DATA}/${QUENLO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${QUENLO_DATA}/icons/${size}x${size}/${QUENLO_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${QUENLO_DATA}/icons/${QUENLO_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${QUENLO_DATA}/${QUENLO_APP_ID}.metainfo.xml
                 ${PROJECT_BINARY_DIR}/data/${QUENLO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${QUENLO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

if(TARGET quenlo-cli)
  install(FILES ${QUENLO_DATA}/completion/quenlo-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# Manual pages: the version goes into each page's footer; pages are installed compressed.
find_program(QUENLO_SCDOC scdoc)
find_program(QUENLO_GZIP gzip)
if(QUENLO_MANPAGES AND QUENLO_PROGRAMS AND (NOT QUENLO_SCDOC OR NOT QUENLO_GZIP))
  message(WARNING "scdoc or gzip not found: the manual pages are not built")
elseif(QUENLO_MANPAGES AND QUENLO_PROGRAMS)
  set(pages "")
  foreach(program ${QUENLO_PROGRAMS})
    set(source ${PROJECT_BINARY_DIR}/man/${program}.1.scd)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.scd ${source} @ONLY)
    add_custom_command(
      OUTPUT ${page}
      COMMAND sh -c "'${QUENLO_SCDOC}' < '${source}' | '${QUENLO_GZIP}' -9n > '${page}'"
      DEPENDS ${source}
      COMMENT "Building manual page ${program}(1)"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
