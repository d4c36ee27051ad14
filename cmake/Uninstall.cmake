# Removes the files of the last install that are still as it left them,
# then the folders of chifit's own that are left empty.
#   cmake -DMANIFEST=build/installed-files.txt -P cmake/Uninstall.cmake
#
# The list (cmake/Install.cmake) names the folder installed into and each
# file with its SHA-256. A file is removed only when its line is a checksum
# and a full path in plain form (no "." or ".." parts), the path lies under
# that folder (through no link that leads out of it), and the file is as
# the install left it. Every other line is kept with the reason said: a
# line added to the list cannot remove a file elsewhere, and an installed
# file the user edited (an example data file) is not lost.

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run the install first)")
endif()
file(STRINGS "${MANIFEST}" lines)
set(root "")
foreach(line IN LISTS lines)
  if(line MATCHES "^# chifit install: (/.*[^/])$")
    set(root "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(root STREQUAL "")
  message(FATAL_ERROR "${MANIFEST} does not name the folder installed into: nothing is removed "
                      "(install again, then uninstall)")
endif()
if(EXISTS "${root}")
  file(REAL_PATH "${root}" root_real)
else()
  set(root_real "${root}")
endif()

# The SHA-256 the install wrote for a path: of its content, or of its target's name for a link.
function(chifit_sum path out)
  if(IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" target)
    string(SHA256 sum "symlink:${target}")
  else()
    file(SHA256 "${path}" sum)
  endif()
  set(${out} "${sum}" PARENT_SCOPE)
endfunction()

set(removed 0)
set(kept "")
set(folders)
# The folders that are chifit's alone (and those below them): removed when
# the uninstall leaves them empty.
set(chifit_own_folders "/(doc|include|cmake|dist-packages|site-packages)/chifit(/|$)")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9a-f]+)  (/.+)$")
    list(APPEND kept "the line \"${line}\": not a checksum and a full path")
    continue()
  endif()
  set(sum "${CMAKE_MATCH_1}")
  set(f "${CMAKE_MATCH_2}")
  cmake_path(SET plain NORMALIZE "${f}")
  get_filename_component(dir "${f}" DIRECTORY)
  string(FIND "${f}" "${root}/" at)
  if(NOT plain STREQUAL f OR NOT at EQUAL 0)
    list(APPEND kept "${f}: not a file of the install into ${root} (the list was changed)")
    continue()
  endif()
  if(NOT EXISTS "${f}" AND NOT IS_SYMLINK "${f}")
    continue()  # already gone
  endif()
  file(REAL_PATH "${dir}" dir_real)
  string(FIND "${dir_real}/" "${root_real}/" real_at)
  if(NOT real_at EQUAL 0 OR IS_DIRECTORY "${f}")
    list(APPEND kept "${f}: not a file of the install into ${root} (a folder, or reached through a link out of it)")
    continue()
  endif()
  chifit_sum("${f}" now)
  if(NOT now STREQUAL sum)
    list(APPEND kept "${f}: changed since the install")
    continue()
  endif()
  message(STATUS "Removing ${f}")
  file(REMOVE "${f}")
  math(EXPR removed "${removed} + 1")
  # share/doc/chifit, include/chifit, lib/cmake/chifit, the Python
  # package's folder and the folders below them belong to chifit alone.
  if(dir MATCHES "${chifit_own_folders}")
    list(APPEND folders "${dir}")
  endif()
endforeach()
# Deepest first, so that a parent is empty when its turn comes.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(dir IN LISTS folders)
  while(dir MATCHES "${chifit_own_folders}" AND IS_DIRECTORY "${dir}")
    file(GLOB left "${dir}/*" "${dir}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing ${dir}/")
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(LENGTH kept n_kept)
message(STATUS "Removed ${removed} files of the install; kept ${n_kept}")
foreach(k IN LISTS kept)
  message(STATUS "Kept ${k}")
endforeach()
file(REMOVE "${MANIFEST}")
