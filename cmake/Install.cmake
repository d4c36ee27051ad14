# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]   (DESTDIR in the environment is honoured)
#   cmake --build build --target uninstall  removes what the last install put in place
#   cd build && cpack -G DEB               chifit_VERSION_ARCH.deb and the library's packages
#
# Installed: bin/chifit, share/man/man1/chifit.1, and under share/doc/chifit/
# the README with its pictures, LICENSE, CHANGELOG.md and the example data files.

include(GNUInstallDirs)

# The install and the package take what is built: `make install` and `make
# deb` build the installed targets (installables) in parallel first, so
# that CPack's own build (preinstall) does not build every test and
# benchmark on one thread.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS chifit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/docs/chifit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# The README's pictures, so that its links work in the installed copy.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT program
        FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program
        FILES_MATCHING PATTERN "*.DAT")

# The last rule: the files just installed, with DESTDIR, are listed in
# build/installed-files.txt for the uninstall (CHIFIT_INSTALL_MANIFEST in
# the environment names another list), each with the SHA-256 of its
# content (of its target's name for a link), under a first line that names
# the folder installed into (DESTDIR and the prefix). The uninstall removes
# only the files under that folder that are as the install left them.
# CMake's own install_manifest.txt is no use for that: CPack's private
# install into its staging folder overwrites it with the package's paths,
# and it leaves out DESTDIR. CPack's installs are not recorded, nor the
# staged install of the library's test (CHIFIT_STAGED_TEST in its
# environment).
install(CODE "set(chifit_installed_list \"${CMAKE_BINARY_DIR}/installed-files.txt\")")
install(CODE [[
  if(NOT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/" AND NOT DEFINED ENV{CHIFIT_STAGED_TEST})
    string(REGEX REPLACE "/+$" "" root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(text "# chifit install: ${root}\n")
    foreach(f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      set(p "$ENV{DESTDIR}${f}")
      if(IS_SYMLINK "${p}")
        file(READ_SYMLINK "${p}" target)
        string(SHA256 sum "symlink:${target}")
      elseif(EXISTS "${p}" AND NOT IS_DIRECTORY "${p}")
        file(SHA256 "${p}" sum)
      else()
        continue()
      endif()
      string(APPEND text "${sum}  ${p}\n")
    endforeach()
    if(DEFINED ENV{CHIFIT_INSTALL_MANIFEST})
      set(chifit_installed_list "$ENV{CHIFIT_INSTALL_MANIFEST}")
    endif()
    file(WRITE "${chifit_installed_list}" "${text}")
  endif()
]])

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/installed-files.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the files of the last install")

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chifit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CHIFIT_MAINTAINER "chifit maintainers <maintainers@chifit.example>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${CHIFIT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive weighted least-squares curve fitter")
set(CPACK_PACKAGE_DESCRIPTION
    "chifit fits a function to measured points (x, y and the standard error of y)
by weighted least squares: power, sine, cosine, Fourier and odd-sine series,
Bessel, Chebyshev and Legendre series of 2 to 12 terms, an exponential and a
Gaussian. It draws the data with error bars and the fitted curve with its
chi-square, lists the coefficients with their errors, a comparison table and
the confidence level, and prints a record of the fit. It runs in a terminal
(sixel, kitty or braille-character plots) or in a desktop window (SDL2).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime dependencies are found by dpkg-shlibdeps from the libraries
# the binary links (libpng, ncurses, the C++ runtime); the libraries it
# opens only when they are needed (cairo for the figures, chafa for the
# terminal's iTerm2 images, SDL2 for the window display) are named from the
# functions the program calls (cmake/OpenedLibraryDepends.cmake).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(${CMAKE_SOURCE_DIR}/cmake/SdlDepends.cmake)
chifit_opened_library_depends(chifit_cairo_depends ${CMAKE_SOURCE_DIR}/src/figure/CairoLibrary.cpp
                              kCairoLibrary cairo_ "${CAIRO_LIBDIR}")
set(chifit_opened_depends ${chifit_cairo_depends})
if(CHIFIT_WITH_TERMINAL)
  chifit_opened_library_depends(chifit_chafa_depends
                                ${CMAKE_SOURCE_DIR}/src/platform/presenters/terminal/ChafaLibrary.cpp
                                kChafaLibrary chafa_ "${CHAFA_LIBDIR}")
  list(APPEND chifit_opened_depends ${chifit_chafa_depends})
endif()
if(CHIFIT_WITH_SDL)
  chifit_sdl_depends(chifit_sdl_depends)
  list(APPEND chifit_opened_depends ${chifit_sdl_depends})
endif()
list(JOIN chifit_opened_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "The package's dependencies on the libraries chifit opens: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
set(CPACK_STRIP_FILES ON)

# One package a part, as Debian splits a library: chifit (the program,
# which links the fit statically and needs none of the others),
# libchifit1 (the shared library), libchifit-dev (headers, the static
# library, the pkg-config file and the CMake package; it depends on
# libchifit1 of the same version) and python3-chifit (the module, which
# holds the fit itself and so depends on no other of them).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME chifit)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libchifit${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "")  # what dpkg-shlibdeps finds, not what the program opens
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "The shared library libchifit.
libchifit is chifit's batch fit as a C++ library: power, trigonometric,
Bessel, Chebyshev and Legendre series, the Exponential and the Gaussian,
fitted to measured points with their errors, covariance, chi-square and
confidence level.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libchifit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "The development files of libchifit.
The header <chifit/chifit.h>, the static library, chifit.pc for pkg-config
and the CMake package (find_package(chifit)) of libchifit.")
if(CHIFIT_WITH_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-chifit)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is compiled for the ABI of one minor version of CPython,
  # that of the interpreter the build found (its file's name says which:
  # _chifit.cpython-3XY-...so), so the package needs that python3 and no
  # other, as dh_python3's ${python3:Depends} says of an extension module.
  # A build with another python3 (-DPython3_EXECUTABLE=...) makes the
  # package of that one.
  math(EXPR python_next_minor "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next_minor}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "The Python module chifit.
The module chifit: chifit.fit(x, y, err, family=..., terms=...) on numpy
arrays, with the batch fit's numbers, the covariance, chi-square and
confidence level, predict() and sigma() for the curve and its band.")
endif()
# Each description follows the summary line CPack puts first, the
# program's as before the split.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# Each package's copyright file (cmake/DebLayout.cmake).
set(CPACK_CHIFIT_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Debian's layout inside the package: a compressed manual page and
# changelog, a copyright file; see cmake/DebLayout.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebLayout.cmake)
include(CPack)

# The package's end-to-end test runs CPack on this build.
if(TARGET e2e_tests)
  target_compile_definitions(e2e_tests PRIVATE CHIFIT_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
