# The Windows downloads, made by the build in build-windows beside bin/:
#   tarnwick-<version>-win64.exe  an NSIS installer (for all users or one, Start menu, Apps and features)
#   tarnwick-<version>-win64.zip  the program to run from any folder, with its licence and a read-me
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES OFF)  # the linker strips already; stripping again only changes the time stamp
set(CPACK_VERBATIM_VARIABLES ON)  # the NSIS lines below reach the script with their \ and $ as written

# The text files as Windows editors expect them, with CR LF line ends.
set(_text ${PROJECT_BINARY_DIR}/windows-text)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_text}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/res/portable/README.txt ${_text}/portable/README.txt @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${_text}/LICENSE.txt DESTINATION .)
# Only the zip carries the read-me; the per-generator file below adds it at cpack time.
set(CPACK_TARNWICK_PORTABLE_DIR ${_text}/portable)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows-cpack-generator.cmake)

# The installer's script is the project's own (nsis/NSIS.template.in): per-user or
# all-users installs, upgrades in place and a running program need more than the stock one.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarnwick)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarnwick)
set(CPACK_NSIS_PACKAGE_NAME Tarnwick)
set(CPACK_NSIS_DISPLAY_NAME Tarnwick)
set(CPACK_NSIS_BRANDING_TEXT "Tarnwick ${PROJECT_VERSION}, ${CPACK_PACKAGE_VENDOR}")
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
set(CPACK_NSIS_MUI_ICON ${TARNWICK_ICON_DIR}/MAINICON.ico)
set(CPACK_NSIS_MUI_UNIICON ${TARNWICK_ICON_DIR}/MAINICON.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarnwick.exe)
set(CPACK_TARNWICK_WIZARD_BITMAP ${PROJECT_SOURCE_DIR}/res/wizard.bmp)  # tools/draw_wizard.py
set(CPACK_RESOURCE_FILE_LICENSE ${_text}/LICENSE.txt)
set(CPACK_TARNWICK_COPYRIGHT "Copyright (c) 2026 The Tarnwick project, MIT License")

# Authenticode signing of the downloads' tarnwick.exe, the uninstaller and the installer, when given a
# PKCS#12 file (certificate and key). The password, if any, is read from a file at build
# time, so that it reaches neither the cache nor a command line.
set(TARNWICK_SIGN_PKCS12 "" CACHE FILEPATH
  "PKCS#12 file to sign the Windows program and installer with (empty: unsigned)")
set(TARNWICK_SIGN_PASSWORD_FILE "" CACHE FILEPATH
  "File whose first line is the PKCS#12 file's password (empty: none)")
set(TARNWICK_SIGN_TIMESTAMP_URL "" CACHE STRING
  "RFC 3161 timestamp server for the signatures (empty: no timestamp)")
set(CPACK_TARNWICK_SIGN_COMMAND "")
if(TARNWICK_SIGN_PKCS12)
  find_program(TARNWICK_OSSLSIGNCODE osslsigncode REQUIRED)
  set(_sign_script ${PROJECT_BINARY_DIR}/sign.cmake)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sign.cmake.in ${_sign_script} @ONLY)
  # The copy the downloads carry, once cpack has installed it into its staging folder.
  install(CODE "set(FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:tarnwick>\")
    include(\"${_sign_script}\")")
  # makensis runs this through the shell, with %1 the file to sign.
  set(CPACK_TARNWICK_SIGN_COMMAND "\"${CMAKE_COMMAND}\" \"-DFILE=%1\" -P \"${_sign_script}\"")
endif()

# Both downloads are remade whenever the program or what goes with it changes; a
# build on Windows without NSIS makes neither (cpack -G ZIP still makes the zip).
find_program(TARNWICK_MAKENSIS makensis)
if(NOT TARNWICK_MAKENSIS)
  message(STATUS "makensis not found: the build makes no installer")
  return()
endif()
set(_downloads ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.exe ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
add_custom_command(OUTPUT ${_downloads}
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS tarnwick ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${CPACK_PROJECT_CONFIG_FILE}
    ${_text}/LICENSE.txt ${CPACK_TARNWICK_PORTABLE_DIR}/README.txt ${CPACK_NSIS_MUI_ICON}
    ${CPACK_MODULE_PATH}/NSIS.template.in ${CPACK_TARNWICK_WIZARD_BITMAP}
  COMMENT "Packing ${CPACK_PACKAGE_FILE_NAME}.exe and .zip"
  VERBATIM)
add_custom_target(windows_downloads ALL DEPENDS ${_downloads})
