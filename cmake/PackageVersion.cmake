# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package's version from the build's version
# file and its changelog. The version orders builds by the time of their commit:
#   <project version>+git<yyyymmdd>.<hhmmss>.<revision>[.<SURK_PACKAGE_BUILD>]
# SURK_PACKAGE_BUILD (environment) numbers further builds of the same commit.
include("${CPACK_SURK_VERSION_FILE}" OPTIONAL)
set(_version "${CPACK_SURK_PROJECT_VERSION}")
if(SURK_BUILD_REVISION AND SURK_BUILD_STAMP)
  string(APPEND _version "+git${SURK_BUILD_STAMP}.${SURK_BUILD_REVISION}")
endif()
if(NOT "$ENV{SURK_PACKAGE_BUILD}" STREQUAL "")
  if(NOT "$ENV{SURK_PACKAGE_BUILD}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SURK_PACKAGE_BUILD must be a number")
  endif()
  string(APPEND _version ".$ENV{SURK_PACKAGE_BUILD}")
endif()
set(CPACK_PACKAGE_VERSION "${_version}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${_version}")

# The changelog's date is the commit's, so that a package is rebuilt the same.
set(_when "now")
if(SURK_BUILD_STAMP MATCHES "^([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])\\.([0-9][0-9])([0-9][0-9])([0-9][0-9])$")
  set(_when "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3} ${CMAKE_MATCH_4}:${CMAKE_MATCH_5}:${CMAKE_MATCH_6} UTC")
endif()
execute_process(COMMAND date -u -R -d "${_when}" OUTPUT_VARIABLE _date OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_what "Build of version ${CPACK_SURK_PROJECT_VERSION}")
if(SURK_BUILD_REVISION)
  string(APPEND _what ", source revision ${SURK_BUILD_REVISION}")
endif()
file(WRITE "${CPACK_SURK_PACKAGE_DIR}/changelog"
  "${CPACK_PACKAGE_NAME} (${_version}) unstable; urgency=medium\n\n  * ${_what}.\n\n -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n")
execute_process(COMMAND gzip -9nf "${CPACK_SURK_PACKAGE_DIR}/changelog" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for the changelog")
endif()
