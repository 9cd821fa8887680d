# Installs the staged program folder STAGE as DEST:
#   cmake -DSTAGE=build/VELK_SURK_QZ3 -DDEST=<folder> -P cmake/InstallFolder.cmake
# `cmake --install` runs the same steps with DEST = the install prefix.
#
# The program, its configuration file, the texts and the template database are replaced by the
# staged ones. Nothing else in DBs/ is ever copied or touched, above all not the records in
# DBs/SURK_QZ3.FDB, and files the user added to DEST stay, among them the site configuration
# SURK_QZ3_Site.Ini. A database connection that was written into the installed
# SURK_QZ3_Codex.Ini moves into the site configuration first (when there is none yet), so an
# update never turns a workstation of a server database back to a local file. Each file goes in under a
# temporary name and is then renamed, so a program running from DEST keeps its own files.
cmake_minimum_required(VERSION 3.21)

if(NOT STAGE OR NOT DEST)
  message(FATAL_ERROR "InstallFolder.cmake needs -DSTAGE=<staged folder> and -DDEST=<target folder>")
endif()
get_filename_component(STAGE "${STAGE}" ABSOLUTE)
get_filename_component(DEST "${DEST}" ABSOLUTE)
foreach(required SURK_QZ3 surk-qz3-config SURK_QZ3_Codex.Ini DBs/Leer_SURK_QZ3.FDB)
  if(NOT EXISTS "${STAGE}/${required}")
    message(FATAL_ERROR "${STAGE}/${required} is missing: build the stage target first")
  endif()
endforeach()

if(EXISTS "${DEST}/SURK_QZ3_Codex.Ini")
  execute_process(COMMAND "${STAGE}/surk-qz3-config" keep-connection
      "${DEST}/SURK_QZ3_Codex.Ini" "${STAGE}/SURK_QZ3_Codex.Ini" "${DEST}/SURK_QZ3_Site.Ini"
    RESULT_VARIABLE _surk_rc)
  if(NOT _surk_rc EQUAL 0)
    message(FATAL_ERROR "The database connection of ${DEST}/SURK_QZ3_Codex.Ini could not be kept; nothing was installed")
  endif()
endif()

set(_surk_template "DBs/Leer_SURK_QZ3.FDB")
set(_surk_tmp "${DEST}/.install-tmp")
file(REMOVE_RECURSE "${_surk_tmp}")
file(MAKE_DIRECTORY "${DEST}" "${_surk_tmp}")

file(GLOB_RECURSE _surk_entries LIST_DIRECTORIES true RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT _surk_entries)
foreach(_rel IN LISTS _surk_entries)
  # Records and a site configuration belong to the folder they are in, never to an update.
  if((_rel MATCHES "^DBs/" AND NOT _rel STREQUAL _surk_template) OR _rel STREQUAL "SURK_QZ3_Site.Ini")
    continue()
  endif()
  set(_src "${STAGE}/${_rel}")
  set(_dst "${DEST}/${_rel}")
  if(IS_DIRECTORY "${_src}")
    file(MAKE_DIRECTORY "${_dst}")
    continue()
  endif()
  # Lets `cmake --install` list the file in install_manifest.txt.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_dst}")
  if(EXISTS "${_dst}" AND NOT IS_DIRECTORY "${_dst}")
    file(SHA256 "${_src}" _src_hash)
    file(SHA256 "${_dst}" _dst_hash)
    if(_src_hash STREQUAL _dst_hash)
      message(STATUS "Up-to-date: ${_dst}")
      continue()
    endif()
  endif()
  message(STATUS "Installing: ${_dst}")
  get_filename_component(_name "${_rel}" NAME)
  # file(COPY) keeps the mode (the program stays executable); the rename replaces atomically.
  file(COPY "${_src}" DESTINATION "${_surk_tmp}")
  file(RENAME "${_surk_tmp}/${_name}" "${_dst}")
endforeach()
file(REMOVE_RECURSE "${_surk_tmp}")
