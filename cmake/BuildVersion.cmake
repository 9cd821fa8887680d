# Writes the program's build version, from the project's version and the source revision, at
# every build (a commit changes the revision without a new configure):
#   cmake -DSOURCE_DIR=<checkout> -DOUT_DIR=<folder> -DPROJECT_VERSION=<x.y> [-DREVISION=<text>] -P BuildVersion.cmake
# OUT_DIR/BuildVersion.cpp defines buildVersionText(); OUT_DIR/BuildVersion.cmake holds the
# same facts for the package (SURK_BUILD_REVISION, SURK_BUILD_STAMP). Files are rewritten only
# when their content changes, so an unchanged revision rebuilds nothing.
cmake_minimum_required(VERSION 3.21)

set(revision "${REVISION}")
set(stamp "")
set(changed FALSE)
find_program(GIT_EXECUTABLE git)
if(NOT revision AND GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    # The commit's time in UTC orders the builds of one version.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
        "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cd --date=format-local:%Y%m%d.%H%M%S
      OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
      OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(dirty)
      set(changed TRUE)
    endif()
  else()
    set(revision "")
  endif()
endif()

set(text "${PROJECT_VERSION}")
if(revision)
  string(APPEND text " (Revision ${revision}")
  if(stamp MATCHES "^([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])\\.")
    string(APPEND text " vom ${CMAKE_MATCH_3}.${CMAKE_MATCH_2}.${CMAKE_MATCH_1}")
  endif()
  if(changed)
    string(APPEND text ", mit lokalen Änderungen")
  endif()
  string(APPEND text ")")
else()
  string(APPEND text " (Revision unbekannt)")
endif()
string(REPLACE "\\" "\\\\" escaped "${text}")
string(REPLACE "\"" "\\\"" escaped "${escaped}")

function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

write_if_changed("${OUT_DIR}/BuildVersion.cpp" "// Written by cmake/BuildVersion.cmake at build time.
#include \"BuildVersion.h\"

QString buildVersionText() {
    return QStringLiteral(\"${escaped}\");
}
")
write_if_changed("${OUT_DIR}/BuildVersion.cmake" "set(SURK_BUILD_VERSION_TEXT \"${escaped}\")
set(SURK_BUILD_REVISION \"${revision}\")
set(SURK_BUILD_STAMP \"${stamp}\")
")
