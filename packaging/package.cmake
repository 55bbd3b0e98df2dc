# The Debian package, built by `cpack -G DEB` (see scripts/package): everything under /usr.
set(VANTLE_MAINTAINER "the vantle developers <vantle@kestrune.org>" CACHE STRING
  "The Maintainer field of the Debian package and of its changelog: a name and an address")
# vantle is its own upstream (a native package): its changelog is changelog.gz, compressed when
# packed (packaging/pack_files.cmake).
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/share/doc/vantle/changelog @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/share/doc/vantle/changelog
  DESTINATION share/doc/vantle)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantle)
set(CPACK_PACKAGE_VERSION ${VANTLE_VERSION})
set(CPACK_PACKAGE_VENDOR "the vantle developers")
set(CPACK_PACKAGE_CONTACT "${VANTLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTLE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client for the gitee and gitcode code-hosting services")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vantle lets developers of the Kestrune community list their projects, issues
and pull requests and the repositories of the community organisations, fork
repositories, and manage issues and pull requests from a terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# libcurl is opened on the first request and simdjson on the first answer, so dpkg-shlibdeps sees
# neither; the TLS stack needs the system's certificate authorities. The libraries linked at
# start-up are found by dpkg-shlibdeps.
string(REGEX REPLACE "^libsimdjson\\.so\\.([0-9]+)$" "libsimdjson\\1" VANTLE_SIMDJSON_PACKAGE "${VANTLE_SIMDJSON_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, ${VANTLE_SIMDJSON_PACKAGE}, ca-certificates")
# The keyring is libsecret, opened in a child process when a token is stored or needed; without it
# the token stays in the configuration file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# git runs for `pull -cmd checkout` and to take the repository from a work tree's remote.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/pack_files.cmake)
include(CPack)
