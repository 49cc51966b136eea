# What `cpack -G ZIP` packs for Windows: one folder, ovrin-<version>-win64, that works where it
# is unpacked. The reader finds its database beside its own file, so the two programs and
# zor.#h# share it; the manual pages come as plain text, rendered on the build host with groff,
# and the README and the copyright file with them.

install(TARGETS ovrin ovrin-db DESTINATION .)
if(TARGET sample_database)
  install(FILES "${CMAKE_BINARY_DIR}/zor.#h#" DESTINATION .)
endif()

# Plain text: no bold, underlining or overstriking (grotty -c -b -u -o), no hyphenation, UTF-8
# as groff writes it for -Tutf8.
find_program(OVRIN_GROFF groff)
if(OVRIN_GROFF)
  include(cmake/packaging_man_pages.cmake)
  set(text_pages_dir "${CMAKE_BINARY_DIR}/text-pages")
  set(text_pages)
  foreach(page ${OVRIN_MAN_PAGES})
    get_filename_component(name "${page}" NAME)
    add_custom_command(
      OUTPUT "${text_pages_dir}/${name}.txt"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${text_pages_dir}"
      COMMAND ${OVRIN_GROFF} -man -k -Tutf8 -rHY=0 -P-c -P-b -P-u -P-o
              "${page}" > "${text_pages_dir}/${name}.txt"
      DEPENDS "${page}"
      COMMENT "Rendering ${name} as text"
      VERBATIM)
    list(APPEND text_pages "${text_pages_dir}/${name}.txt")
  endforeach()
  add_custom_target(text_pages ALL DEPENDS ${text_pages})
  add_dependencies(text_pages man_pages)
  # The README's first command builds the reader target only; a package after it needs them.
  add_dependencies(reader text_pages)
  install(FILES ${text_pages} DESTINATION .)
else()
  message(WARNING "No groff: the package holds no manual pages.")
endif()
install(FILES README.md DESTINATION .)
install(FILES packaging/copyright DESTINATION . RENAME copyright.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ovrin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "ovrin-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)
