# Run by `cmake --install` (cmake/install.cmake) for the parts of an
# installation that are more than a copy, as scripts/install does them:
#   MB_STEP check  refuse an install directory mbinst cannot record
#   MB_STEP mbell  put mbell in place in one rename, keeping the directory
#                  that mbinst recorded in the one it replaces
#   MB_STEP data   saywhat.dat and saypnt.dat, and an empty archive.txt
# MB_BINDIR, MB_BUILT_MBELL and MB_DATA_DIR are set by the install rules.
cmake_policy(VERSION 3.20)

# The install directory as mbinst will see it, and where it is written now
# (below DESTDIR when staged).
set(final "${CMAKE_INSTALL_PREFIX}/${MB_BINDIR}")
cmake_path(NORMAL_PATH final)
string(REGEX REPLACE "(.)/$" "\\1" final "${final}")
if("$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(final "${final}" REALPATH)
endif()
set(dest "$ENV{DESTDIR}${final}")

# The slot is the 50 bytes after the length byte 50 at offset 7280.
set(slot_offset 7281)
set(slot_length 50)

# The slot's ~/ form of the install directory in `out` (empty where it does
# not lie below the home folder, as given or with its links resolved): what
# mbinst records for a directory longer than the slot.
function(home_form out)
  set(${out} "" PARENT_SCOPE)
  if(NOT "$ENV{HOME}" MATCHES "^/")
    return()
  endif()
  get_filename_component(resolved "$ENV{HOME}" REALPATH)
  foreach(home IN ITEMS "$ENV{HOME}" "${resolved}")
    string(REGEX REPLACE "/+$" "" home "${home}")
    string(LENGTH "${home}/" n)
    string(LENGTH "${final}" total)
    if(total GREATER n)
      string(SUBSTRING "${final}" 0 ${n} head)
      if(head STREQUAL "${home}/")
        string(SUBSTRING "${final}" ${n} -1 rest)
        set(${out} "~/${rest}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# True in `out` when FILE's slot names the install directory, itself or in
# its ~/ form.
function(slot_names_final file out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT EXISTS "${file}")
    return()
  endif()
  file(SIZE "${file}" size)
  if(size LESS 7331)
    return()
  endif()
  # Compared as hex: the slot is bytes, and read as text it comes back with
  # one character more. Trailing blanks and NULs are not the name's.
  file(READ "${file}" length_byte OFFSET 7280 LIMIT 1 HEX)
  file(READ "${file}" slot OFFSET ${slot_offset} LIMIT ${slot_length} HEX)
  string(REGEX REPLACE "(20|00)+$" "" slot "${slot}")
  string(HEX "${final}" wanted)
  home_form(relative)
  string(HEX "${relative}" wanted_relative)
  if(length_byte STREQUAL "32" AND (slot STREQUAL wanted OR (NOT relative STREQUAL "" AND slot STREQUAL wanted_relative)))
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The signed 16-bit little-endian numbers of FILE from byte SKIP on.
function(int16s file skip count out)
  if(count LESS 0)
    file(READ "${file}" hex OFFSET ${skip} HEX)
  else()
    file(READ "${file}" hex OFFSET ${skip} LIMIT ${count} HEX)
  endif()
  string(LENGTH "${hex}" n)
  math(EXPR last "${n} - 4")
  set(values "")
  set(i 0)
  while(i LESS_EQUAL last)
    string(SUBSTRING "${hex}" ${i} 2 low)
    math(EXPR at "${i} + 2")
    string(SUBSTRING "${hex}" ${at} 2 high)
    math(EXPR v "0x${high}${low}")
    if(v GREATER_EQUAL 32768)
      math(EXPR v "${v} - 65536")
    endif()
    list(APPEND values ${v})
    math(EXPR i "${i} + 4")
  endwhile()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# True in `out` when the user's deck (saypnt.dat) and current saying
# (stat.inf) name only sayings that NEW_SAYINGS holds.
function(deck_fits new_sayings out)
  set(${out} FALSE PARENT_SCOPE)
  file(SIZE "${new_sayings}" size)
  math(EXPR count "${size} / 81")
  int16s("${dest}/saypnt.dat" 2 -1 deck)
  set(numbers ${deck})
  if(EXISTS "${dest}/stat.inf")
    int16s("${dest}/stat.inf" 6 2 current)
    list(APPEND numbers ${current})
  endif()
  foreach(n IN LISTS numbers)
    if(n LESS 0 OR n GREATER_EQUAL count)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Replaces DEST/NAME by a copy of SRC in one rename, so that a program still
# running keeps its old file and no half-copied file is ever seen. ARGN: the
# permissions beyond rw-r--r--.
function(put src name)
  set(tmp "${dest}/.${name}.cmake-install")
  file(COPY_FILE "${src}" "${tmp}")
  set(keep FALSE)
  if(name STREQUAL "mbell")
    slot_names_final("${dest}/mbell" keep)
  endif()
  if(keep)
    # The installed mbell was recorded here by mbinst: so is the new one,
    # and mbinst need not run again.
    execute_process(COMMAND dd "if=${dest}/mbell" "of=${tmp}" bs=1 skip=${slot_offset} seek=${slot_offset}
                            count=${slot_length} conv=notrunc status=none
                    RESULT_VARIABLE failed)
    if(failed)
      file(REMOVE "${tmp}")
      message(FATAL_ERROR "could not keep the install directory recorded in ${dest}/mbell")
    endif()
  endif()
  file(CHMOD "${tmp}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${ARGN})
  file(RENAME "${tmp}" "${dest}/${name}")
  message(STATUS "Installing: ${dest}/${name}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}/${name}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

if(MB_STEP STREQUAL "check")
  if(final MATCHES " $")
    message(FATAL_ERROR "${final} ends in a blank, which mbinst cannot record.")
  endif()
  string(LENGTH "${final}" length)
  if(length GREATER slot_length)
    # Below the home folder mbinst records it as ~/ and the rest.
    home_form(relative)
    string(LENGTH "${relative}" relative_length)
    if(relative STREQUAL "")
      message(FATAL_ERROR "${final} is ${length} bytes long, and does not lie below the home folder; mbinst can "
        "record an install directory of at most ${slot_length}. Choose a shorter prefix.")
    elseif(relative_length GREATER slot_length)
      message(FATAL_ERROR "${final} is ${length} bytes long, and as ${relative} ${relative_length}; mbinst can "
        "record an install directory of at most ${slot_length}. Choose a shorter prefix.")
    endif()
  endif()
  file(MAKE_DIRECTORY "${dest}")
elseif(MB_STEP STREQUAL "mbell")
  put("${MB_BUILT_MBELL}" mbell OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
elseif(MB_STEP STREQUAL "data")
  set(sayings "${MB_DATA_DIR}/saywhat.dat")
  if(NOT EXISTS "${dest}/saypnt.dat")
    put("${sayings}" saywhat.dat)
    put("${MB_DATA_DIR}/saypnt.dat" saypnt.dat)
  else()
    set(fits FALSE)
    if(EXISTS "${dest}/saywhat.dat")
      deck_fits("${sayings}" fits)
    endif()
    if(NOT EXISTS "${dest}/saywhat.dat" OR fits)
      # Without any saywhat.dat mbell cannot start; with this one it deals
      # a deck that does not fit afresh.
      put("${sayings}" saywhat.dat)
    else()
      message(NOTICE "Kept the installed saywhat.dat: your saypnt.dat names sayings that the new one does not hold.")
    endif()
  endif()
  if(NOT EXISTS "${dest}/archive.txt")
    file(TOUCH "${dest}/archive.txt")
    message(STATUS "Installing: ${dest}/archive.txt")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}/archive.txt")
  endif()
endif()
