# The package's dependency on SDL2. The window display opens libSDL2 when
# it is chosen (src/platform/presenters/sdl/SdlLibrary.cpp), so the binary
# does not link it; the dependency is computed from the SDL functions the
# display calls (cmake/OpenedLibraryDepends.cmake).
#
#   chifit_sdl_depends(VAR)   VAR = "libsdl2-2.0-0 (>= 2.0.12)", or empty
#                             (with a warning) where dpkg cannot say

include(${CMAKE_CURRENT_LIST_DIR}/OpenedLibraryDepends.cmake)

function(chifit_sdl_depends out)
  chifit_opened_library_depends(depends ${CMAKE_SOURCE_DIR}/src/platform/presenters/sdl/SdlLibrary.cpp
                                kSdlLibrary SDL_ "${SDL2_LIBDIR}")
  set(${out} "${depends}" PARENT_SCOPE)
endfunction()
