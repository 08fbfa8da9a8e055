# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the files of every package are
# staged: Debian ships manual pages compressed, with gzip's best compression
# and no name or time stamp of its own. `cmake --install` leaves them plain.
file(GLOB_RECURSE manual_pages LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER manual_pages INCLUDE REGEX "/share/man/([a-z_A-Z@.]+/)?man[^/]+/[^/]+$")
list(FILTER manual_pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND gzip -9 -n -f ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${page} failed")
  endif()
endforeach()
