# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE): stops
# the Debian package from being built in a form that would be wrong, rather
# than late in check-package.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT CPACK_DEBIAN_PACKAGE_RELEASE)
    message(FATAL_ERROR "psapgen: cmake/debian/changelog has no entry for version "
                        "${CPACK_PACKAGE_VERSION}-<revision>; add one.")
  endif()
  # Without these two, CPack would build a package with no Depends at all.
  foreach(tool dpkg-shlibdeps file)
    find_program(PSAPGEN_PACKAGING_TOOL_${tool} ${tool})
    if(NOT PSAPGEN_PACKAGING_TOOL_${tool})
      message(FATAL_ERROR "psapgen: the Depends of the package come from dpkg-shlibdeps, which "
                          "needs ${tool}: apt-get install dpkg-dev file (or run make package).")
    endif()
  endforeach()
endif()
