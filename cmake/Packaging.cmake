# What psapgen installs besides the programs, and the Debian package built by
# `make package` (cd build && cpack -G DEB). The programs (psapgen and
# psapgen-check) are installed by the top-level CMakeLists.txt; GNUInstallDirs
# is already included there.
#
# Installed files (below the install prefix, /usr in the package), besides
# the programs psapgen, psapgen-check and psapgen-ls:
#   share/man/man1/psapgen.1.gz               the man pages, compressed
#   share/man/man1/psapgen-check.1.gz
#   share/man/man1/psapgen-ls.1.gz
#   share/psapgen/site-data.schema.json       JSON Schema of the site data file,
#                                             for editors (README: editor support)
#   share/psapgen/editors/psapgen.tmLanguage.json
#                                             TextMate grammar of templates
#   share/vim/vimfiles/{syntax,ftdetect}/psapgen.vim
#                                             Vim syntax and file-type detection
#                                             of templates, where Debian's vim
#                                             looks without configuration
#   share/nvim/site/{syntax,ftdetect}/psapgen.vim
#                                             the same for Debian's neovim, as
#                                             links to the Vim files
#   share/doc/psapgen/copyright               machine-readable copyright
#   share/doc/psapgen/changelog.Debian.gz     the package's changelog
#   share/lintian/overrides/psapgen           lintian tags kept, with reasons
# `scripts/check-package` checks the package against
# tests/package/expected-contents and runs lintian on it.

set(PSAPGEN_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)

# The man page and the changelog ship compressed with `gzip -9n`: best
# compression, and no file name or time stamp in the header, so that the same
# sources give the same bytes.
function(psapgen_gzip_for_install source compressed)
  get_filename_component(plain_name ${compressed} NAME_WLE)
  set(plain ${CMAKE_CURRENT_BINARY_DIR}/packaging/${plain_name})
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${plain_name}"
    VERBATIM)
endfunction()

set(PSAPGEN_MAN_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/psapgen.1.gz)
set(PSAPGEN_CHECK_MAN_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/psapgen-check.1.gz)
set(PSAPGEN_LS_MAN_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/psapgen-ls.1.gz)
set(PSAPGEN_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz)
psapgen_gzip_for_install(${PROJECT_SOURCE_DIR}/docs/psapgen.1 ${PSAPGEN_MAN_PAGE_GZ})
psapgen_gzip_for_install(${PROJECT_SOURCE_DIR}/docs/psapgen-check.1 ${PSAPGEN_CHECK_MAN_PAGE_GZ})
psapgen_gzip_for_install(${PROJECT_SOURCE_DIR}/docs/psapgen-ls.1 ${PSAPGEN_LS_MAN_PAGE_GZ})
psapgen_gzip_for_install(${PSAPGEN_DEBIAN_DIR}/changelog ${PSAPGEN_CHANGELOG_GZ})
add_custom_target(compressed_docs ALL DEPENDS ${PSAPGEN_MAN_PAGE_GZ} ${PSAPGEN_CHECK_MAN_PAGE_GZ}
                                              ${PSAPGEN_LS_MAN_PAGE_GZ} ${PSAPGEN_CHANGELOG_GZ})

install(FILES ${PSAPGEN_MAN_PAGE_GZ} ${PSAPGEN_CHECK_MAN_PAGE_GZ} ${PSAPGEN_LS_MAN_PAGE_GZ}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/site-data.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/psapgen)
install(FILES ${PROJECT_SOURCE_DIR}/editors/textmate/psapgen.tmLanguage.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/psapgen/editors)

# Vim and Neovim search different runtime folders: the Vim files are
# installed once, and Neovim's folder gets relative links to them.
foreach(kind syntax ftdetect)
  install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${kind}/psapgen.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/${kind})
  set(link ${CMAKE_CURRENT_BINARY_DIR}/packaging/nvim/${kind}/psapgen.vim)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging/nvim/${kind})
  file(CREATE_LINK ../../../vim/vimfiles/${kind}/psapgen.vim ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site/${kind})
endforeach()

install(FILES ${PSAPGEN_DEBIAN_DIR}/copyright ${PSAPGEN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PSAPGEN_DEBIAN_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME psapgen)

# The package version is the one of the newest changelog entry,
# <project version>-<Debian revision>: the changelog is the one place that
# states the revision.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PSAPGEN_DEBIAN_DIR}/changelog)
file(STRINGS ${PSAPGEN_DEBIAN_DIR}/changelog PSAPGEN_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REPLACE "." "\\." PSAPGEN_VERSION_PATTERN "${PROJECT_VERSION}")
if(PSAPGEN_CHANGELOG_HEAD MATCHES "^psapgen \\(${PSAPGEN_VERSION_PATTERN}-([0-9]+)\\) ")
  set(PSAPGEN_DEBIAN_REVISION ${CMAKE_MATCH_1})
else()
  # Builds and tests go on; cpack refuses (cmake/debian/cpack-checks.cmake).
  unset(PSAPGEN_DEBIAN_REVISION)
  message(WARNING "cmake/debian/changelog: the newest entry is not for psapgen "
                  "${PROJECT_VERSION}-<revision>; add one before you build the package.")
endif()

set(CPACK_PACKAGE_NAME psapgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "psapgen developers")
set(PSAPGEN_PACKAGE_MAINTAINER "psapgen developers <psapgen@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PSAPGEN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration generator for the SBC nodes of a PSAP site")
set(CPACK_PACKAGE_DESCRIPTION
    "psapgen reads a YAML site data file and a text template, derives a render\n\
model (host names, DNS zone, addresses with and without prefix length) and\n\
renders the template once per SBC node into <client>/<hostname>.yaml under\n\
the current working directory. psapgen-check finds the mistakes of templates\n\
before they render, against the render model's types in every branch, and\n\
shows as a unified diff what a changed template would change in the node\n\
files of each site. psapgen-ls, a language server, shows those findings in\n\
editors as templates and site files are typed, and completes and explains\n\
their words and keys. A JSON Schema of the site data file lets editors\n\
check site files as they are written; a Vim syntax, for Vim and Neovim, and\n\
a TextMate grammar highlight templates.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME psapgen)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PSAPGEN_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # psapgen_<version>-<revision>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

# Depends is whatever dpkg-shlibdeps finds in the packaged programs, with
# versions; nothing is stated by hand. With the C++ runtime and libyaml linked
# in, that is libc6 alone; a build against the shared libyaml adds libyaml-0-2
# by itself. cpack refuses to build the package without dpkg-shlibdeps
# (package dpkg-dev) and file, which `make package` installs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PSAPGEN_DEBIAN_DIR}/cpack-checks.cmake)

include(CPack)
