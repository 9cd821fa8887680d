# The Debian package velk-surk-qz3: the program installed system-wide, built by scripts/package
# (cpack -G DEB). Its files form the install component "deb", which a plain `cmake --install`
# leaves out (that one installs the program folder, see cmake/InstallFolder.cmake).
#
#   /usr/lib/velk-surk-qz3/        the program, the configuration tool, the shipped
#                                  configuration, Disclosure.rtf, the template DBs/Leer_SURK_QZ3.FDB
#   /usr/bin/surk-qz3, /usr/bin/surk-qz3-config
#   /usr/share/applications/, /usr/share/icons/hicolor/, /usr/share/man/man1/, /usr/share/doc/
#   /usr/share/velk-surk-qz3/db/   the server's side: schema, roles.sql, protokoll.sql
#   /etc/velk-surk-qz3/SURK_QZ3_Site.Ini   the site configuration (a conffile, empty as shipped)
set(SURK_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
set(SURK_DEB_LIB "lib/velk-surk-qz3")
file(MAKE_DIRECTORY "${SURK_PACKAGE_DIR}/links")

# The package's shipped configuration: the code lists and defaults of every installation, and
# the layout of the system-wide one.
set(_surk_sources "${PROJECT_SOURCE_DIR}/dist/ini/SURK_QZ3_Codex.source.ini" "${PROJECT_SOURCE_DIR}/dist/deb/Installation.ini")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_surk_sources})
set(_surk_combined "")
foreach(_f IN LISTS _surk_sources)
  file(READ "${_f}" _text)
  string(APPEND _surk_combined "${_text}")
endforeach()
# Rewritten only when it changes, so that an unchanged source does not rebuild the file.
set(_surk_old "")
if(EXISTS "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.source.ini")
  file(READ "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.source.ini" _surk_old)
endif()
if(NOT _surk_old STREQUAL _surk_combined)
  file(WRITE "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.source.ini" "${_surk_combined}")
endif()
add_custom_command(OUTPUT "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.Ini"
  COMMAND make_ini "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.source.ini" "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.Ini"
  DEPENDS make_ini "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.source.ini"
  COMMENT "Package: SURK_QZ3_Codex.Ini"
  VERBATIM)

set(_surk_manpages "")
foreach(_page surk-qz3.1 surk-qz3-config.1)
  add_custom_command(OUTPUT "${SURK_PACKAGE_DIR}/${_page}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/dist/deb/${_page}" "${SURK_PACKAGE_DIR}/${_page}"
    COMMAND gzip -9nf "${SURK_PACKAGE_DIR}/${_page}"
    DEPENDS "${PROJECT_SOURCE_DIR}/dist/deb/${_page}"
    VERBATIM)
  list(APPEND _surk_manpages "${SURK_PACKAGE_DIR}/${_page}.gz")
endforeach()
add_custom_target(package_files ALL DEPENDS stage "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.Ini" ${_surk_manpages})

# The commands on the PATH lead to the program folder, where each finds its own files.
foreach(_cmd surk-qz3:SURK_QZ3 surk-qz3-config:surk-qz3-config)
  string(REPLACE ":" ";" _pair "${_cmd}")
  list(GET _pair 0 _link)
  list(GET _pair 1 _target)
  file(CREATE_LINK "../${SURK_DEB_LIB}/${_target}" "${SURK_PACKAGE_DIR}/links/${_link}" SYMBOLIC)
endforeach()
file(WRITE "${SURK_PACKAGE_DIR}/conffiles" "/etc/velk-surk-qz3/SURK_QZ3_Site.Ini\n")

# The shipped programs resolve their symbols at start and keep the relocations read-only.
foreach(_t SURK_QZ3 surk-qz3-config)
  target_link_options(${_t} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

set(_deb COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS SURK_QZ3 surk-qz3-config RUNTIME DESTINATION ${SURK_DEB_LIB} ${_deb})
install(FILES "${SURK_PACKAGE_DIR}/SURK_QZ3_Codex.Ini" "${PROJECT_SOURCE_DIR}/dist/Disclosure.rtf"
  DESTINATION ${SURK_DEB_LIB} ${_deb})
install(FILES "${SURK_TEMPLATE_DB}" DESTINATION ${SURK_DEB_LIB}/DBs ${_deb})
install(FILES "${PROJECT_SOURCE_DIR}/dist/db/SURK_QZ3.sql" "${PROJECT_SOURCE_DIR}/dist/db/roles.sql"
  "${PROJECT_SOURCE_DIR}/dist/db/protokoll.sql" DESTINATION share/velk-surk-qz3/db ${_deb})
install(FILES "${SURK_PACKAGE_DIR}/links/surk-qz3" "${SURK_PACKAGE_DIR}/links/surk-qz3-config" DESTINATION bin ${_deb})
install(FILES "${PROJECT_SOURCE_DIR}/dist/velk-surk-qz3.desktop" DESTINATION share/applications ${_deb})
install(DIRECTORY "${SURK_STAGE_DIR}/icons/hicolor" DESTINATION share/icons ${_deb})
install(FILES ${_surk_manpages} DESTINATION share/man/man1 ${_deb})
install(FILES "${PROJECT_SOURCE_DIR}/dist/deb/copyright" "${SURK_PACKAGE_DIR}/changelog.gz"
  DESTINATION share/doc/velk-surk-qz3 ${_deb})
install(FILES "${PROJECT_SOURCE_DIR}/dist/deb/SURK_QZ3_Site.Ini" DESTINATION /etc/velk-surk-qz3 ${_deb})

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME velk-surk-qz3)
set(CPACK_PACKAGE_VENDOR VELK)
set(CPACK_PACKAGE_CONTACT "VELK SURK-Team <surk@velk.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quality-assurance records of anaesthesias (SURK QZ3)")
set(CPACK_PACKAGE_DESCRIPTION "SURK QZ3 - Erfassung captures one quality-assurance record per
anaesthesia (core data set version 3.0), checks it against mandatory fields
and numbered consistency rules, keeps it in a Firebird database (each user's
own file, or one database on a Firebird server shared by the workstations of a
department), lists and searches the records and exports the completed ones of
a period for an external evaluation. The user interface is German.

The site's configuration (database connection, preset facility id and care
level) lives in /etc/velk-surk-qz3/ and is written with surk-qz3-config. The
server's side of a department database (schema, roles, the optional log) is in
/usr/share/velk-surk-qz3/db/.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velk.example")
# The libraries the program links come from dpkg-shlibdeps; the embedded database engine and
# Qt's further platform plugins are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${SURK_PACKAGE_DIR}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
# Read by cpack itself: the version from the build (cmake/PackageVersion.cmake).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageVersion.cmake")
set(CPACK_SURK_VERSION_FILE "${CMAKE_BINARY_DIR}/generated/BuildVersion.cmake")
set(CPACK_SURK_PACKAGE_DIR "${SURK_PACKAGE_DIR}")
set(CPACK_SURK_PROJECT_VERSION "${PROJECT_VERSION}")
include(CPack)
