# The package's dependency on SDL2. The window display opens libSDL2 when
# it is chosen (src/platform/presenters/sdl/SdlLibrary.cpp), so the binary
# does not link it and dpkg-shlibdeps cannot see it. The dependency is
# computed as dpkg-shlibdeps would have: the package that holds the library
# the program opens, at the lowest version that has every SDL function the
# window display calls, from that package's symbols file.
#
#   chifit_sdl_depends(VAR)   VAR = "libsdl2-2.0-0 (>= 2.0.12)", or empty
#                             (with a warning) where dpkg cannot say

function(chifit_sdl_depends out)
  set(${out} "" PARENT_SCOPE)
  set(source ${CMAKE_SOURCE_DIR}/src/platform/presenters/sdl/SdlLibrary.cpp)
  file(READ ${source} text)
  # The lines of the macro end in a backslash, which a CMake list would
  # take as an escape: only the names are taken out of the text.
  string(REGEX MATCHALL "\n  X\\([^,\n]+, SDL_[A-Za-z0-9_]+," function_lines "${text}")
  if(NOT text MATCHES "kSdlLibrary = \"([^\"]+)\"" OR NOT function_lines)
    message(WARNING "${source}: no library name or SDL functions; the package does not name SDL2")
    return()
  endif()
  set(soname ${CMAKE_MATCH_1})
  set(functions "")
  foreach(line IN LISTS function_lines)
    string(REGEX REPLACE ".*, (SDL_[A-Za-z0-9_]+),$" "\\1" name "${line}")
    list(APPEND functions ${name})
  endforeach()

  find_library(chifit_sdl_library NAMES ${soname} HINTS ${SDL2_LIBDIR} NO_CACHE)
  if(chifit_sdl_library)
    execute_process(COMMAND dpkg-query -S ${chifit_sdl_library} OUTPUT_VARIABLE owner
                    RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT chifit_sdl_library OR NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
    message(WARNING "no Debian package holds ${soname}; the package does not name SDL2")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(package_arch ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  execute_process(COMMAND dpkg-query --control-path ${package_arch} symbols OUTPUT_VARIABLE symbols_file
                  RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT EXISTS "${symbols_file}")
    message(WARNING "${package} has no symbols file; the package does not name SDL2")
    return()
  endif()
  file(STRINGS ${symbols_file} symbol_lines REGEX "^ SDL_[A-Za-z0-9_]+@Base ")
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
      message(WARNING "${package} has no ${name}; the package does not name SDL2")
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
