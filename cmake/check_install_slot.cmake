# Fails the build unless FILE carries the install-directory slot as
# delivered: at byte offset 7280 the length byte 50, then "ZAP" and 47 blanks.
# Usage: cmake -DFILE=<path to mbell> -P check_install_slot.cmake
if(NOT DEFINED FILE)
  message(FATAL_ERROR "check_install_slot: FILE is not set")
endif()
file(SIZE "${FILE}" size)
if(size LESS 7331)
  message(FATAL_ERROR "${FILE}: ${size} bytes, too short to hold the install-directory slot at offset 7280")
endif()
file(READ "${FILE}" found OFFSET 7280 LIMIT 51 HEX)
string(REPEAT "20" 47 blanks)
set(expected "325a4150${blanks}")
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${FILE}: the install-directory slot is not at byte offset 7280.\n"
    "  expected ${expected}\n  found    ${found}\n"
    "Check cmake/mbell_slot.ld and the alignment of section .mbslot (readelf -S).")
endif()
