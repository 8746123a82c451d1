# Installation of the man page, and the Debian package built by `make package`
# (cd build && cpack -G DEB). The program itself is installed by the top-level
# CMakeLists.txt; GNUInstallDirs is already included there.

install(FILES ${PROJECT_SOURCE_DIR}/doc/psapgen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME psapgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "psapgen developers")
set(CPACK_PACKAGE_CONTACT "psapgen developers <psapgen@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration generator for the SBC nodes of a PSAP site")
set(CPACK_PACKAGE_DESCRIPTION
    "psapgen reads a YAML site data file and a text template, derives a render\n\
model (host names, DNS zone, addresses with and without prefix length) and\n\
renders the template once per SBC node into <client>/<hostname>.yaml under\n\
the current working directory.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME psapgen)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # psapgen_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

# Library dependencies come from dpkg-shlibdeps where it is installed (it names
# libyaml-0-2, libstdc++6, libgcc-s1 and libc6 with their versions); otherwise
# they are stated by hand.
find_program(PSAPGEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PSAPGEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libyaml-0-2, libstdc++6, libgcc-s1, libc6")
endif()

include(CPack)
