# Read by cpack once per generator: the portable zip gets the read-me beside the program.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_TARNWICK_PORTABLE_DIR};.")
endif()
