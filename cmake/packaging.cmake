# What `cmake --install` lays out and `cpack -G DEB` packs: the reader and its database in one
# directory with a link in bin, the tool, the manual pages compressed as Debian keeps them, the
# documentation with the copyright file, and the editors' files for help sources.

# Installed, the reader and its database share one directory; bin/ovrin links to it, and the
# reader finds the database beside its real file. The link is relative, so it holds in a
# package unpacked anywhere.
install(TARGETS ovrin DESTINATION lib/ovrin)
install(FILES "${CMAKE_BINARY_DIR}/zor.#h#" DESTINATION lib/ovrin)
install(CODE [[
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(CREATE_LINK "../lib/ovrin/ovrin" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/ovrin" SYMBOLIC)
]])
install(TARGETS ovrin-db DESTINATION bin)

include(cmake/packaging_man_pages.cmake)

# The manual pages (with the version and date filled in) and the changelog, compressed at build
# time with gzip -9n (no name, no time stamp inside, so the same page gives the same bytes), as
# Debian installs them.
set(compressed_dir "${CMAKE_BINARY_DIR}/compressed")
set(compressed_files)
foreach(source ${OVRIN_MAN_PAGES} "${CMAKE_SOURCE_DIR}/packaging/changelog")
  get_filename_component(name "${source}" NAME)
  add_custom_command(
    OUTPUT "${compressed_dir}/${name}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${compressed_dir}/${name}"
    COMMAND gzip -9nf "${compressed_dir}/${name}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed_files "${compressed_dir}/${name}.gz")
endforeach()
add_custom_target(compressed_pages ALL DEPENDS ${compressed_files})
add_dependencies(compressed_pages man_pages)
# The README's first command builds the reader target only; an install after it needs them too.
add_dependencies(reader compressed_pages)

install(FILES "${compressed_dir}/ovrin.1.gz" "${compressed_dir}/ovrin-db.1.gz"
        DESTINATION share/man/man1)
install(FILES "${compressed_dir}/ovrin-source.5.gz" DESTINATION share/man/man5)
file(GLOB documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${documents} packaging/copyright "${compressed_dir}/changelog.gz"
        DESTINATION share/doc/ovrin)
# The editors' files for help sources: Vim's syntax, file type detection and file type plugin
# where Vim (share/vim/vimfiles) and Neovim (share/nvim/site) look for them, and the TextMate
# grammar, which VS Code, Sublime Text, Kate and other highlighters read.
foreach(editor_dir share/vim/vimfiles share/nvim/site)
  foreach(kind ftdetect ftplugin syntax)
    install(FILES editors/vim/${kind}/ovrin.vim DESTINATION ${editor_dir}/${kind})
  endforeach()
endforeach()
install(FILES editors/textmate/ovrin.tmLanguage.json DESTINATION share/ovrin)
# VS Code's extension for the file type and the grammar, to link into ~/.vscode/extensions; its
# grammar is the one above, through a relative link.
install(FILES editors/vscode/package.json editors/vscode/language-configuration.json
        DESTINATION share/ovrin/vscode)
install(CODE [[
  file(CREATE_LINK "../ovrin.tmLanguage.json"
       "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/ovrin/vscode/ovrin.tmLanguage.json" SYMBOLIC)
]])
# Three findings of lintian that hold by design: curses and the C library are linked into the
# reader statically, so that it maps no shared library (see src/display/terminal/CMakeLists.txt),
# and the database's name, which the reader opens, looks like an editor's backup to lintian. Only the Debian package holds them: a component that a plain
# `cmake --install` leaves out, and that the package asks for below.
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME ovrin
        COMPONENT debian EXCLUDE_FROM_ALL)

# The Debian package: ovrin_<version>_<arch>.deb, its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovrin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "ovrin maintainers <maintainers@users.noreply.c-seed-a0ed2153.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen reader of hypertext help databases")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# One package of what `cmake --install` installs (the component CMake calls Unspecified) and the
# lintian overrides.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above this and indents every line; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ovrin shows a help database of numbered subsections of Russian text
(code page 866) in a framed 80x25 window of the terminal, with highlighted
references to follow with the keyboard or the mouse. It was first made for
DOS and keeps that program's screen and keys.

ovrin-db compiles help databases from UTF-8 source, checks, dumps and
decompiles them, searches them and exports them as web pages. A sample
database is included.")
# Without dpkg-shlibdeps CPack would quietly pack no dependencies at all.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/packaging_checks.cmake")
include(CPack)
