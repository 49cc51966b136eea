# Read by cpack before it packs: a Debian package is made only with its dependencies computed.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(OVRIN_SHLIBDEPS dpkg-shlibdeps)
  if(NOT OVRIN_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to compute the dependencies")
  endif()
endif()
