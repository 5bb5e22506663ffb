# The three programs, and the helper programs mbell execs.
add_executable(mbell app/mbell_main.cpp app/install_slot_main.cpp)
target_link_libraries(mbell PRIVATE mindbell_terminal mindbell_app)

# The install-directory slot must sit at byte offset 7280 of the mbell file.
set(MB_SLOT_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/mbell_slot.ld)
target_link_options(mbell PRIVATE "LINKER:-T,${MB_SLOT_SCRIPT}")
set_property(TARGET mbell APPEND PROPERTY LINK_DEPENDS ${MB_SLOT_SCRIPT})
if(MB_SANITIZE)
  # AddressSanitizer pads instrumented globals with red zones and aligns
  # them, which would move the slot off its offset.
  set_source_files_properties(app/install_slot_main.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=address)
endif()
# The screen program's memory is mostly the pages of the libraries it maps.
# libstdc++ and libgcc linked in bring only the parts mbell calls, where the
# shared ones map (and relocate) the whole; unused sections are dropped, and
# a library nothing calls (libm) is not loaded. The sanitizers want the
# shared runtime.
if(NOT MB_SANITIZE AND NOT MB_FUZZ)
  target_link_options(mbell PRIVATE -static-libstdc++ -static-libgcc LINKER:--gc-sections LINKER:--as-needed)
endif()
add_custom_command(TARGET mbell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:mbell> -P ${CMAKE_SOURCE_DIR}/cmake/check_install_slot.cmake
  COMMENT "Checking the install-directory slot of mbell"
  VERBATIM)

# mbell-ical: the iCalendar export, import and sync that mbell execs.
add_executable(mbell-ical app/mbell_ical_main.cpp)
target_link_libraries(mbell-ical PRIVATE mindbell_cli mindbell_sync)

# mbell-notify: the desktop notification of --notify, which mbell execs.
add_executable(mbell-notify notify/mbell_notify_main.cpp)
target_link_libraries(mbell-notify PRIVATE mindbell_notify)

# mbinst: the installer. Its code is a library of its own so that tests link it.
mb_layer(install install LINKS mindbell_store mindbell_platform)
add_executable(mbinst install/mbinst_main.cpp)
target_link_libraries(mbinst PRIVATE mindbell_install)

# mbpath: the startup-file configurator, a program of its own that links
# nothing of the other two. Its code is a library so that tests link it.
file(GLOB MB_AUTOEXEC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/autoexec/*.cpp)
list(FILTER MB_AUTOEXEC_SOURCES EXCLUDE REGEX "_main\\.cpp$")
add_library(mbpath_autoexec STATIC ${MB_AUTOEXEC_SOURCES})
# It sees its own headers and those of base/ (for base/version.h), whose
# code it does not link: an include of any other folder fails the build.
mb_view(autoexec autoexec)
target_include_directories(mbpath_autoexec PUBLIC ${MB_LAYER_VIEWS}/autoexec ${MB_LAYER_VIEWS}/base)
add_executable(mbpath autoexec/mbpath_main.cpp)
target_link_libraries(mbpath PRIVATE mbpath_autoexec)
