# The manual pages of the three programs, dated by the release: tarnwick(1) and
# tarnwick-mpi(1) written by hand, tarnwick-cli(1) made by help2man from its --help.
# Installed uncompressed; the Debian package's dh_compress compresses them.
set(_man ${PROJECT_SOURCE_DIR}/res/man)
set(_out ${PROJECT_BINARY_DIR}/man)
set(_pages ${_out}/tarnwick.1)
configure_file(${_man}/tarnwick.1.in ${_out}/tarnwick.1 @ONLY)
if(TARGET tarnwick-mpi)
  configure_file(${_man}/tarnwick-mpi.1.in ${_out}/tarnwick-mpi.1 @ONLY)
  list(APPEND _pages ${_out}/tarnwick-mpi.1)
endif()

# help2man dates the page by SOURCE_DATE_EPOCH: the release's, so that a build gives the
# same page whenever it runs.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  execute_process(COMMAND date -u -d "${TARNWICK_RELEASE_STAMP}" +%s OUTPUT_VARIABLE _epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  add_custom_command(OUTPUT ${_out}/tarnwick-cli.1
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${_epoch} ${HELP2MAN} --no-info
      --no-discard-stderr --include=${_man}/tarnwick-cli.h2m
      "--name=list or count sets of primes whose every subset mean is prime"
      --output=${_out}/tarnwick-cli.1 $<TARGET_FILE:tarnwick-cli>
    DEPENDS tarnwick-cli ${_man}/tarnwick-cli.h2m VERBATIM)
  list(APPEND _pages ${_out}/tarnwick-cli.1)
else()
  install(CODE "message(FATAL_ERROR \"help2man is missing (tools/setup installs it): no manual page for tarnwick-cli\")")
endif()
add_custom_target(manual_pages ALL DEPENDS ${_pages})
install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
