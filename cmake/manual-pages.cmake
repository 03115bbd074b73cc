# The manual pages of the three programs, dated by the release: tarnwick(1) written
# by hand, tarnwick-cli(1) and tarnwick-mpi(1) made by help2man from their --help.
# Installed uncompressed; the Debian package's dh_compress compresses them.
set(_man ${PROJECT_SOURCE_DIR}/res/man)
set(_out ${PROJECT_BINARY_DIR}/man)
set(_pages ${_out}/tarnwick.1)
configure_file(${_man}/tarnwick.1.in ${_out}/tarnwick.1 @ONLY)

# help2man dates the page by SOURCE_DATE_EPOCH: the release's, so that a build gives the
# same page whenever it runs.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  execute_process(COMMAND date -u -d "${TARNWICK_RELEASE_STAMP}" +%s OUTPUT_VARIABLE _epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # help2man PROGRAM NAME: PROGRAM's page, from its --help and --version and
  # res/man/PROGRAM.h2m. tarnwick-mpi answers them as an MPI singleton, without mpirun.
  function(_help2man program name)
    add_custom_command(OUTPUT ${_out}/${program}.1
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${_epoch} ${HELP2MAN} --no-info
        --no-discard-stderr --include=${_man}/${program}.h2m "--name=${name}"
        --output=${_out}/${program}.1 $<TARGET_FILE:${program}>
      DEPENDS ${program} ${_man}/${program}.h2m VERBATIM)
    set(_pages ${_pages} ${_out}/${program}.1 PARENT_SCOPE)
  endfunction()
  _help2man(tarnwick-cli "list or count sets of primes whose every subset mean is prime")
  if(TARGET tarnwick-mpi)
    _help2man(tarnwick-mpi "count sets of primes whose every subset mean is prime, across MPI ranks")
  endif()
else()
  install(CODE "message(FATAL_ERROR \"help2man is missing (tools/setup installs it): no manual pages for tarnwick-cli and tarnwick-mpi\")")
endif()
add_custom_target(manual_pages ALL DEPENDS ${_pages})
install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
