# The package's dependency on a library the program opens at run time
# (SDL2 for the window display, cairo for the figures, chafa for the
# terminal's iTerm2 images): the binary does not link it, so dpkg-shlibdeps
# cannot see it. The dependency is computed as dpkg-shlibdeps would have:
# the package that holds the library the program opens, at the lowest
# version that has every function the program calls, from that package's
# symbols file. The source that opens it names the library in a constant
# (kSdlLibrary = "libSDL2-2.0.so.0") and lists each function it calls on
# a line of its own, "  X(return type, name, ...".
#
#   chifit_opened_library_depends(VAR SOURCE CONSTANT PREFIX LIBDIR)
#       VAR = "libsdl2-2.0-0 (>= 2.0.12)", or empty (with a warning) where
#       dpkg cannot say; the functions are those whose names begin with
#       PREFIX; LIBDIR is where the library is looked for first.

function(chifit_opened_library_depends out source constant prefix libdir)
  set(${out} "" PARENT_SCOPE)
  file(READ ${source} text)
  # The lines of the macro end in a backslash, which a CMake list would
  # take as an escape: only the names are taken out of the text.
  string(REGEX MATCHALL "\n  X\\([^,\n]+, ${prefix}[A-Za-z0-9_]+," function_lines "${text}")
  if(NOT text MATCHES "${constant} = \"([^\"]+)\"" OR NOT function_lines)
    message(WARNING "${source}: no library name or ${prefix} functions; the package does not name the library")
    return()
  endif()
  set(soname ${CMAKE_MATCH_1})
  set(functions "")
  foreach(line IN LISTS function_lines)
    string(REGEX REPLACE ".*, (${prefix}[A-Za-z0-9_]+),$" "\\1" name "${line}")
    list(APPEND functions ${name})
  endforeach()

  find_library(chifit_opened_library NAMES ${soname} HINTS ${libdir} NO_CACHE)
  if(chifit_opened_library)
    execute_process(COMMAND dpkg-query -S ${chifit_opened_library} OUTPUT_VARIABLE owner
                    RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT chifit_opened_library OR NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
    message(WARNING "no Debian package holds ${soname}; the package does not name it")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(package_arch ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  execute_process(COMMAND dpkg-query --control-path ${package_arch} symbols OUTPUT_VARIABLE symbols_file
                  RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT EXISTS "${symbols_file}")
    message(WARNING "${package} has no symbols file; the package does not name it")
    return()
  endif()
  file(STRINGS ${symbols_file} symbol_lines REGEX "^ ${prefix}[A-Za-z0-9_]+@Base ")
  set(version "")
  foreach(name IN LISTS functions)
    set(found "")
    foreach(line IN LISTS symbol_lines)
      if(line MATCHES "^ ${name}@Base ([^ ]+)")
        set(found ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
    if(found STREQUAL "")
      message(WARNING "${package} has no ${name}; the package does not name it")
      return()
    endif()
    if(version STREQUAL "")
      set(version ${found})
    else()
      execute_process(COMMAND dpkg --compare-versions ${found} gt ${version} RESULT_VARIABLE later)
      if(later EQUAL 0)
        set(version ${found})
      endif()
    endif()
  endforeach()
  set(${out} "${package} (>= ${version})" PARENT_SCOPE)
endfunction()
