# Run by CPack on the staged files before the package is made, for the
# layout Debian's tools expect: the manual page compressed, the licence as
# the package's copyright file, and a changelog.gz in Debian's form whose
# entry for this version points to CHANGELOG.md (dated as CHANGELOG.md
# dates the version).
function(chifit_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/chifit.1")
list(FILTER pages INCLUDE REGEX "/man1/chifit\\.1$")
foreach(page IN LISTS pages)
  chifit_gzip("${page}")
endforeach()
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/CHANGELOG.md")
list(FILTER changelogs INCLUDE REGEX "/doc/chifit/CHANGELOG\\.md$")
foreach(changelog IN LISTS changelogs)
  file(READ "${changelog}" text)
  set(version "${CPACK_PACKAGE_VERSION}")
  string(REPLACE "." "\\." version_re "${version}")
  if(text MATCHES "\n## ${version_re} [^0-9\n]*([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
    set(day "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "CHANGELOG.md has no dated entry \"## ${version} ...\"")
  endif()
  # The date in the form Debian's changelog wants (RFC 5322), at noon UTC.
  execute_process(COMMAND date -u -R -d "${day} 12:00" OUTPUT_VARIABLE date
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "date of ${day} failed")
  endif()
  get_filename_component(dir "${changelog}" DIRECTORY)
  file(WRITE "${dir}/changelog"
       "chifit (${version}) unstable; urgency=medium\n\n"
       "  * Version ${version}: the changes are listed in CHANGELOG.md.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
  chifit_gzip("${dir}/changelog")
endforeach()
file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE")
list(FILTER licences INCLUDE REGEX "/doc/chifit/LICENSE$")
foreach(licence IN LISTS licences)
  get_filename_component(dir "${licence}" DIRECTORY)
  file(RENAME "${licence}" "${dir}/copyright")
endforeach()
# The library's packages: the licence as the copyright file of each.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}")
  if(component STREQUAL "program" OR NOT IS_DIRECTORY "${root}")
    continue()
  endif()
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
  file(COPY_FILE "${CPACK_CHIFIT_LICENSE}" "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}/copyright")
endforeach()
