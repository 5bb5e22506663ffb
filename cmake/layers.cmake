# The layers of mbell, bottom to top. Each folder is a static library that
# links only the layers below it. A layer's headers are reachable only
# through a view directory in the build tree that holds links to that one
# layer's headers, and a library sees the views of itself and of what it
# links: an include of a higher layer from a lower one is "file not found".

set(MB_LAYER_VIEWS ${CMAKE_BINARY_DIR}/layers)

# mb_view(<name> <folder>): the view directory ${MB_LAYER_VIEWS}/<name>,
# holding links to the headers <folder>/*.h and to nothing else.
function(mb_view name folder)
  set(view ${MB_LAYER_VIEWS}/${name})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${folder})
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${folder}/${file} SYMBOLIC)
  endforeach()
endfunction()

# mb_layer(<name> <folder> [LINKS <library>...])
# Builds mindbell_<name> from <folder>/*.cpp (the programs' *_main.cpp
# excepted) with the headers <folder>/*.h in its view.
function(mb_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS")
  set(view ${MB_LAYER_VIEWS}/${name})
  mb_view(${name} ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(mindbell_${name} STATIC ${sources})
    target_include_directories(mindbell_${name} PUBLIC ${view})
    target_link_libraries(mindbell_${name} PUBLIC ${arg_LINKS})
  else()
    add_library(mindbell_${name} INTERFACE)
    target_include_directories(mindbell_${name} INTERFACE ${view})
    target_link_libraries(mindbell_${name} INTERFACE ${arg_LINKS})
  endif()
endfunction()

mb_layer(base base)
mb_layer(platform platform LINKS mindbell_base)
# Tones on the sound card through ALSA where its headers are installed
# (libasound2-dev); without them the speaker is the terminal bell. The
# library is not linked: mbell opens it at the first tone it plays.
find_package(ALSA)
if(ALSA_FOUND)
  target_compile_definitions(mindbell_platform PRIVATE MB_HAVE_ALSA)
  target_include_directories(mindbell_platform PRIVATE ${ALSA_INCLUDE_DIRS})
  target_link_libraries(mindbell_platform PUBLIC ${CMAKE_DL_LIBS})
else()
  message(STATUS "ALSA not found: mbell's speaker will be the terminal bell")
endif()
# The ncursesw backend: the only code that talks to the terminal.
mb_layer(terminal platform/terminal LINKS mindbell_platform ${CURSES_LIBRARIES})
target_include_directories(mindbell_terminal PRIVATE ${CURSES_INCLUDE_DIRS})

mb_layer(store store LINKS mindbell_base)
mb_layer(calendar calendar LINKS mindbell_store mindbell_platform)
mb_layer(screen screen LINKS mindbell_platform)
mb_layer(output output LINKS mindbell_screen mindbell_calendar)
mb_layer(ui ui LINKS mindbell_output)

# iCalendar in and out (RFC 5545) through libical (libical-dev), and the
# sync built on it: only the helper program mbell-ical links them, so that
# mbell never loads libical or ICU (cli/ runs mbell-ical for those options).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
mb_layer(ical ical LINKS mindbell_calendar PkgConfig::LIBICAL)
mb_layer(sync sync LINKS mindbell_ical)
mb_layer(cli cli LINKS mindbell_calendar)
# Desktop notifications through libnotify (libnotify-dev): only the helper
# program mbell-notify links them, so that mbell never loads libnotify or
# GLib (cli/ runs mbell-notify for --notify).
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
mb_layer(notify notify LINKS mindbell_cli PkgConfig::LIBNOTIFY)
mb_layer(app app LINKS mindbell_cli mindbell_ui)

# Where mbell finds its helper programs (mbell-ical, mbell-notify): this
# directory when set, as a package that keeps them out of the PATH sets it;
# else the folder of the running mbell.
set(MB_HELPER_DIR "" CACHE PATH "The directory of mbell's helper programs (empty: beside mbell)")
if(MB_HELPER_DIR)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/helper_program.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS "MB_HELPER_DIR=\"${MB_HELPER_DIR}\"")
endif()
if(MB_PACKAGED)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/store/data_folder.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS "MB_PACKAGE_DATA_DIR=\"${MB_PACKAGE_DATA_DIR}\"")
endif()

# Everything of mbell and its helpers except the terminal backend and the
# entry points, so that tests link the whole program against the headless
# platform.
add_library(mindbell INTERFACE)
target_link_libraries(mindbell INTERFACE mindbell_app mindbell_sync mindbell_notify)

# The headless stand-ins of the platform, for tests and benchmarks only.
add_library(mindbell_headless STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/support/headless.cpp)
target_include_directories(mindbell_headless PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mindbell_headless PUBLIC mindbell_platform)
