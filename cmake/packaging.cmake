# Installation layout and the Debian package.
#
#   cmake --install build --prefix /usr          programs and read-only resources
#   cpack --config build/CPackConfig.cmake -G DEB salesledger_<version>_amd64.deb
#
# The programs carry their default files compiled in and seed each user's home
# (under the XDG data home) on first start; the copies under share/ are the
# same files for people and tools that look for them there.

include(GNUInstallDirs)

set(SL_SHARE ${CMAKE_INSTALL_DATADIR}/salesledger)
# The templates under the names the home gives them (the aliases of reports.qrc).
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/reports/reports.qrc SL_TEMPLATE_LINES ENCODING UTF-8
     REGEX "<file alias=")
foreach(line IN LISTS SL_TEMPLATE_LINES)
  if(line MATCHES "alias=\"([^\"]+)\">([^<]+)</file>")
    install(FILES ${PROJECT_SOURCE_DIR}/src/core/reports/${CMAKE_MATCH_2} DESTINATION ${SL_SHARE}/Reports
            RENAME ${CMAKE_MATCH_1})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/defaults/Help/ DESTINATION ${SL_SHARE}/Help)
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/defaults/Excel)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/defaults/Excel/ DESTINATION ${SL_SHARE}/Excel)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/salesledger.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian wants the change log and the manual pages compressed, reproducibly.
function(sl_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
set(SL_PKG_DIR ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${SL_PKG_DIR})
sl_gzip(${PROJECT_SOURCE_DIR}/resources/changelog ${SL_PKG_DIR}/changelog.gz)
install(FILES ${SL_PKG_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(page salesledger salesledger-cli)
  sl_gzip(${PROJECT_SOURCE_DIR}/resources/man/${page}.1 ${SL_PKG_DIR}/${page}.1.gz)
  install(FILES ${SL_PKG_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_PACKAGE_NAME salesledger)
set(CPACK_PACKAGE_VENDOR "salesledger developers")
set(CPACK_PACKAGE_CONTACT "salesledger developers <salesledger@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sales ledger for small trading businesses")
set(CPACK_PACKAGE_DESCRIPTION
    "Enter, approve and print shipment, return and receipt bills; keep products,\ncustomers and employees; read sales and receivables reports. Books live in an\nSQLite file or on a PostgreSQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Shared libraries are found by dpkg-shlibdeps; what is loaded at run time
# (database drivers, the platform plugin, translations, the CJK font) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client-15")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
