# The installation, as scripts/install makes it: one folder, the install
# directory, holding the programs and their data side by side (mbinst
# records it inside mbell), and the man pages below it in share/man/man1,
# where man finds them for a folder on the PATH. So
#   cmake --install build --prefix DIR
# installs into DIR what `scripts/install DIR` does, and keeps what the user
# has there (messages, settings, the sayings deck, the archive, the
# directory recorded in mbell) as it does. DESTDIR stages it elsewhere.
#
# The install directory is ${prefix}/${CMAKE_INSTALL_BINDIR}, the prefix
# itself unless asked otherwise; the man pages go to ${CMAKE_INSTALL_MANDIR}.

# The helper programs mbell execs: every program named mbell-something.
get_property(MB_HELPER_PROGRAMS DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
list(FILTER MB_HELPER_PROGRAMS INCLUDE REGEX "^mbell-")

if(MB_PACKAGED)
  include(cmake/install_package.cmake)
  return()
endif()

set(CMAKE_INSTALL_BINDIR "." CACHE PATH
  "The install directory below the prefix: the programs and their data together")
include(GNUInstallDirs)

set(MB_INSTALL_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_keeps_state.cmake)
install(CODE "set(MB_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(MB_BUILT_MBELL \"$<TARGET_FILE:mbell>\")
set(MB_DATA_DIR \"${MB_DATA_DIR}\")")
# Refuses a directory mbinst could not record, before anything is written.
install(CODE "set(MB_STEP check)")
install(SCRIPT ${MB_INSTALL_SCRIPT})

# The helpers before mbell: a new mbell finds the helpers it runs.
install(TARGETS ${MB_HELPER_PROGRAMS} mbinst mbpath RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# mbell keeps the directory recorded in the one it replaces.
install(CODE "set(MB_STEP mbell)")
install(SCRIPT ${MB_INSTALL_SCRIPT})
install(FILES ${MB_DATA_DIR}/help.dat DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sayings replace the user's only with a deck that stays valid; an
# archive is made only where there is none.
install(CODE "set(MB_STEP data)")
install(SCRIPT ${MB_INSTALL_SCRIPT})

file(GLOB MB_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${MB_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
