# Run by CPack on the staged files before the package is made: the manual
# page is compressed and the licence is the package's copyright file, as
# Debian's tools expect them.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/chifit.1")
list(FILTER pages INCLUDE REGEX "/man1/chifit\\.1$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed: ${status}")
  endif()
endforeach()
file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE")
list(FILTER licences INCLUDE REGEX "/doc/chifit/LICENSE$")
foreach(licence IN LISTS licences)
  get_filename_component(dir "${licence}" DIRECTORY)
  file(RENAME "${licence}" "${dir}/copyright")
endforeach()
