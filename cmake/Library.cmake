# The library libchifit: the public headers in include/chifit/, a shared
# library (libchifit.so.MAJOR, exporting namespace chifit only) and a
# static one (libchifit.a: one object of the layers it is made of, with
# namespace chifit its only global symbols), a
# pkg-config file and a CMake package; and the Python module chifit.
#
# Installed:  include/chifit/*.h, lib/libchifit.so.*, lib/libchifit.a,
#             lib/pkgconfig/chifit.pc, lib/cmake/chifit/, and the module in
#             the prefix's site-packages (lib/python3.X/dist-packages/chifit).

include(GNUInstallDirs)
set(CHIFIT_LIBRARY_LAYERS platform ui data fit plot report figure session lib)

set(chifit_objects "")
foreach(layer ${CHIFIT_LIBRARY_LAYERS})
  list(APPEND chifit_objects $<TARGET_OBJECTS:chifit_${layer}>)
  # The statics of inline functions as weak symbols, not g++'s unique
  # ones, which no tool can make local in the static library.
  target_compile_options(chifit_${layer} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
endforeach()

add_library(chifit_shared SHARED ${chifit_objects})
set_target_properties(chifit_shared PROPERTIES
  OUTPUT_NAME chifit
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/lib/chifit.map)
target_link_options(chifit_shared PRIVATE "LINKER:--version-script=${CMAKE_SOURCE_DIR}/src/lib/chifit.map"
                    "LINKER:--no-undefined")
target_link_libraries(chifit_shared PRIVATE PNG::PNG ${CMAKE_DL_LIBS})
target_include_directories(chifit_shared INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(chifit_shared PROPERTIES EXPORT_NAME chifit)

# The static library holds one object, made of all of them, that shows
# only namespace chifit too: the records and operations inside are its
# local symbols, so that a program's own names never meet them.
set(chifit_public_object ${CMAKE_BINARY_DIR}/chifit-public.o)
add_custom_command(OUTPUT ${chifit_public_object}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/public-object.sh ${CMAKE_LINKER} ${CMAKE_NM} ${CMAKE_OBJCOPY}
          ${chifit_public_object} ${chifit_objects}
  DEPENDS ${chifit_objects} ${CMAKE_SOURCE_DIR}/cmake/public-object.sh
  COMMAND_EXPAND_LISTS VERBATIM
  COMMENT "The static library's object, with namespace chifit as its only global symbols")
set_source_files_properties(${chifit_public_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_library(chifit_static STATIC ${chifit_public_object})
foreach(layer ${CHIFIT_LIBRARY_LAYERS})
  add_dependencies(chifit_static chifit_${layer})
endforeach()
set_target_properties(chifit_static PROPERTIES OUTPUT_NAME chifit EXPORT_NAME chifit_static LINKER_LANGUAGE CXX)
target_include_directories(chifit_static INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# What a program linking the static library needs besides it.
target_link_libraries(chifit_static INTERFACE png ${CMAKE_DL_LIBS} Threads::Threads)
find_package(Threads REQUIRED)

install(TARGETS chifit_shared chifit_static EXPORT chifitTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/include/chifit/chifit.h ${CMAKE_BINARY_DIR}/include/chifit/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/chifit COMPONENT development)

# pkg-config: `pkg-config --cflags --libs chifit` (shared); --static adds
# what the static library needs.
# The prefix is found from the file's own place (${pcfiledir}), so that a
# staged install (DESTDIR) and `make install PREFIX=...` both give the
# right folders.
string(REGEX REPLACE "[^/]+" ".." CHIFIT_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${CMAKE_SOURCE_DIR}/cmake/chifit.pc.in ${CMAKE_BINARY_DIR}/chifit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/chifit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The CMake package: find_package(chifit) gives chifit::chifit (shared)
# and chifit::chifit_static.
include(CMakePackageConfigHelpers)
install(EXPORT chifitTargets NAMESPACE chifit:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/chifit
        COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/chifitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/chifitConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/chifit)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/chifitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/chifitConfig.cmake ${CMAKE_BINARY_DIR}/chifitConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/chifit COMPONENT development)

# ---- the Python module (pybind11, Debian's python3-pybind11) ----
# Built with Debian's python3 (/usr/bin/python3) when it is there: the
# one whose numpy, pytest and pybind11 the packages install.
set(CHIFIT_PYTHON AUTO CACHE STRING "The Python module (pybind11, python3-dev, numpy): AUTO, ON or OFF")
set_property(CACHE CHIFIT_PYTHON PROPERTY STRINGS AUTO ON OFF)
set(python_found FALSE)
if(NOT CHIFIT_PYTHON STREQUAL "OFF")
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
    if(pybind11_FOUND)
      set(python_found TRUE)
    endif()
  endif()
endif()
chifit_wanted(CHIFIT_PYTHON ${python_found} CHIFIT_WITH_PYTHON)
if(CHIFIT_WITH_PYTHON)
  # Without pybind11's link-time optimisation: the module's numbers come
  # from the library's objects as compiled for the program.
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
  pybind11_add_module(chifit_python MODULE ${CMAKE_SOURCE_DIR}/python/chifit_module.cpp)
  target_link_libraries(chifit_python PRIVATE chifit_lib)
  set_target_properties(chifit_python PROPERTIES OUTPUT_NAME _chifit
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python/chifit)
  # The package folder in the build: the module beside its __init__.py,
  # so that PYTHONPATH=build/python imports it.
  configure_file(${CMAKE_SOURCE_DIR}/python/chifit/__init__.py ${CMAKE_BINARY_DIR}/python/chifit/__init__.py COPYONLY)
  # Debian's python3 finds a module in lib/python3.X/dist-packages under
  # /usr/local (a `make install`) and under /usr (the package).
  set(CHIFIT_PYTHON_DIR lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages CACHE STRING
      "Where the Python module is installed, under the prefix")
  install(TARGETS chifit_python LIBRARY DESTINATION ${CHIFIT_PYTHON_DIR}/chifit COMPONENT python)
  install(FILES ${CMAKE_SOURCE_DIR}/python/chifit/__init__.py DESTINATION ${CHIFIT_PYTHON_DIR}/chifit COMPONENT python)
endif()

# Everything `make install` installs.
add_custom_target(installables)
add_dependencies(installables chifit chifit_shared chifit_static)
if(CHIFIT_WITH_PYTHON)
  add_dependencies(installables chifit_python)
endif()
