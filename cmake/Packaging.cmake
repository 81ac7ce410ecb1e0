# The Debian packages, built with CPack from the install components (cmake/Install.cmake):
# `cpack -G DEB` in a build folder makes one package per component (scripts/package does this,
# twice, and checks the results):
#   quenlo-cli  the command line and the simulator, without Qt, for gateways and servers;
#   quenlo      the desktop window, which needs quenlo-cli of the same version.
# Each package's runtime dependencies are found by dpkg-shlibdeps from its own programs.
# SOURCE_DATE_EPOCH, when set, dates every file in the packages (scripts/package takes it from
# the last commit), so the same commit gives the same bytes.

set(QUENLO_MAINTAINER "Quenlo developers <developers@quenlo.org>" CACHE STRING
    "Maintainer of the Debian packages: name <address>")
# The Debian architecture the programs are built for: the build machine's unless a toolchain
# file names another (cmake/toolchains/).
if(NOT QUENLO_DEB_ARCH)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE QUENLO_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quenlo developers")
set(CPACK_PACKAGE_CONTACT "${QUENLO_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QUENLO_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE quenlo)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUENLO_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUENLO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt QUENLO_DESCRIPTION)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quenlo-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION comm)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "configure SMS data terminal units over a serial line (command line)\n${QUENLO_DESCRIPTION}\nThis package holds the command line (quenlo-cli), for scripts, gateways and\nservers without a display, and a simulated unit on a pseudo-terminal to try\nit without hardware (quenlo-dtusim). It needs no Qt and no window system.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quenlo)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION comm)
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "configure SMS data terminal units over a serial line (desktop window)\n${QUENLO_DESCRIPTION}\nThis package holds the desktop window (quenlo). The command line and the\nsimulated unit are in the package quenlo-cli, which it needs.")
# The window needs a Qt platform plug-in (X11 and others) to show at all, and the command line's
# package of the very same build beside it. A font with Chinese characters serves its texts on a
# Chinese system and its About box; Qt's own Chinese texts serve its context menus and dialogs.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, quenlo-cli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "qt6-wayland")

# Install straight into /usr, as Debian packages do.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
