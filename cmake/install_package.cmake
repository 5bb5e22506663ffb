# The installation of a packaged build (MB_PACKAGED), as a system package
# lays it out below the prefix (/usr): the programs in bin/, the helpers
# that mbell execs in MB_HELPER_DIR, help.dat and the sayings read-only in
# MB_PACKAGE_DATA_DIR, the man pages in share/man/man1. Nothing of a user's
# is installed: each user's data folder is made by mbell's first start.
# Included by cmake/install.cmake, which has found MB_HELPER_PROGRAMS.
include(GNUInstallDirs)

install(TARGETS mbell mbinst mbpath RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${MB_HELPER_PROGRAMS} RUNTIME DESTINATION ${MB_HELPER_DIR})
install(FILES ${MB_DATA_DIR}/help.dat ${MB_DATA_DIR}/saywhat.dat ${MB_DATA_DIR}/saypnt.dat
  DESTINATION ${MB_PACKAGE_DATA_DIR})

file(GLOB MB_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${MB_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
