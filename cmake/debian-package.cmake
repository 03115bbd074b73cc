# `make deb`: build/tarnwick_<version>_amd64.deb, made by CPack's DEB generator, with
# what a Debian user expects of a package: a copyright file in Debian's machine-readable
# form, the changelog, manual pages for both programs, and stripped, hardened binaries.
set(_deb ${PROJECT_SOURCE_DIR}/res/deb)
set(_out ${PROJECT_BINARY_DIR}/deb)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)  # DOCDIR would be share/doc/Tarnwick

# The changelog's newest entry is this version; its date is the release's.
file(STRINGS ${_deb}/changelog _entries REGEX "^(tarnwick \\(| -- )")
list(GET _entries 0 _newest)
list(GET _entries 1 _trailer)
if(NOT _newest MATCHES "^tarnwick \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "res/deb/changelog starts with '${_newest}', not version ${PROJECT_VERSION}")
endif()
string(REGEX REPLACE "^.*>  " "" _released "${_trailer}")
execute_process(COMMAND date -u -d "${_released}" +%s OUTPUT_VARIABLE _released_epoch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "@${_released_epoch}" +%F OUTPUT_VARIABLE TARNWICK_RELEASE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# copyright: the licence's own text, in the form's continuation lines.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _copyright REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" TARNWICK_COPYRIGHT "${_copyright}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n+" "" _licence "${_licence}")
string(STRIP "${_licence}" _licence)
string(REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REPLACE "\n" "\n " TARNWICK_LICENSE_TEXT " ${_licence}")
configure_file(${_deb}/copyright.in ${_out}/copyright @ONLY)
configure_file(${_deb}/tarnwick.1.in ${_out}/tarnwick.1 @ONLY)

# Manual pages and the changelog, compressed as Debian keeps them (no name or time stamp
# inside, so the same sources give the same bytes); tarnwick-cli's page is made from its
# --help and dated, like tarnwick(1), by the release's changelog entry.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(_gzip ${GZIP} -9nf)
add_custom_command(OUTPUT ${_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${_deb}/changelog ${_out}/changelog
  COMMAND ${_gzip} ${_out}/changelog
  DEPENDS ${_deb}/changelog VERBATIM)
add_custom_command(OUTPUT ${_out}/tarnwick.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${_out}/tarnwick.1 ${_out}/tarnwick.1.tmp
  COMMAND ${_gzip} ${_out}/tarnwick.1.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${_out}/tarnwick.1.tmp.gz ${_out}/tarnwick.1.gz
  DEPENDS ${_out}/tarnwick.1 VERBATIM)
set(_docs ${_out}/changelog.gz ${_out}/tarnwick.1.gz)
if(HELP2MAN)
  add_custom_command(OUTPUT ${_out}/tarnwick-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${_released_epoch} ${HELP2MAN} --no-info --no-discard-stderr --include=${_deb}/tarnwick-cli.h2m
      "--name=list or count sets of primes whose every subset mean is prime" --output=${_out}/tarnwick-cli.1 $<TARGET_FILE:tarnwick-cli>
    COMMAND ${_gzip} ${_out}/tarnwick-cli.1
    DEPENDS tarnwick-cli ${_deb}/tarnwick-cli.h2m VERBATIM)
  list(APPEND _docs ${_out}/tarnwick-cli.1.gz)
  install(FILES ${_out}/tarnwick-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(CODE "message(FATAL_ERROR \"help2man is missing (tools/setup installs it): no manual page for tarnwick-cli\")")
endif()
add_custom_target(deb_docs ALL DEPENDS ${_docs})

install(FILES ${_out}/tarnwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/copyright ${_out}/changelog.gz DESTINATION ${_doc})

# Stripping keeps the compiler's .comment section: drop it from the installed programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tarnwick tarnwick-cli)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tarnwick_<version>_amd64.deb
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# Depends: the libraries the binaries link (dpkg-shlibdeps), and the font the window shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# Qt's Wayland plugin draws the window natively in a Wayland session (else XWayland, blurry
# when scaled); the credit line opens the browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_PACKAGE_DESCRIPTION [[
Tarnwick shows one arithmetic puzzle in a small window: find three different
two-digit primes such that the mean of any two of them, and the mean of all
three, are prime too. Press Search and it tries every set of three and
appends the one answer, 11, 47 and 71, with its four means worked out.

The package also holds tarnwick-cli, which prints the same report on the
terminal and explores the puzzle's relatives: it lists or counts every set of
K primes (of D digits, or below a bound) in which the mean of every subset is
prime, or finds the smallest such set, as text, CSV or JSON, using every core.]])
