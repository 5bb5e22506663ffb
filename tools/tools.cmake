# Build-time writers of the data files that ship with every installation,
# and the files themselves: ${MB_DATA_DIR}/help.dat, saywhat.dat, saypnt.dat.
# The tools run on the build machine; they share output/data_formats.h and
# the durable write with MBELL.

add_executable(mb_make_help tools/make_help.cpp)
add_executable(mb_make_sayings tools/make_sayings.cpp)
foreach(tool mb_make_help mb_make_sayings)
  target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${tool} PRIVATE mindbell_store)
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()

set(MB_DATA_DIR ${CMAKE_BINARY_DIR}/data)

file(GLOB MB_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/help/page-*.txt)
add_custom_command(
  OUTPUT ${MB_DATA_DIR}/help.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MB_DATA_DIR}
  COMMAND mb_make_help ${CMAKE_SOURCE_DIR}/data/help ${MB_DATA_DIR}/help.dat
  DEPENDS mb_make_help ${MB_HELP_PAGES}
  COMMENT "Writing data/help.dat"
  VERBATIM)

add_custom_command(
  OUTPUT ${MB_DATA_DIR}/saywhat.dat ${MB_DATA_DIR}/saypnt.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MB_DATA_DIR}
  COMMAND mb_make_sayings ${CMAKE_SOURCE_DIR}/data/sayings.txt
          ${MB_DATA_DIR}/saywhat.dat ${MB_DATA_DIR}/saypnt.dat
  DEPENDS mb_make_sayings ${CMAKE_SOURCE_DIR}/data/sayings.txt
  COMMENT "Writing data/saywhat.dat and data/saypnt.dat"
  VERBATIM)

add_custom_target(data_files ALL
  DEPENDS ${MB_DATA_DIR}/help.dat ${MB_DATA_DIR}/saywhat.dat ${MB_DATA_DIR}/saypnt.dat)
