# The Windows downloads, made by the build in build-windows beside bin/:
#   tarnwick-<version>-win64.exe  an NSIS installer (Program Files, Start menu, Apps and features)
#   tarnwick-<version>-win64.zip  the program to run from any folder, with its licence and a read-me
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES OFF)  # the linker strips already; stripping again only changes the time stamp
set(CPACK_VERBATIM_VARIABLES ON)  # the NSIS lines below reach the script with their \ and $ as written

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# Only the zip carries the read-me; the per-generator file below adds it at cpack time.
set(CPACK_TARNWICK_PORTABLE_DIR ${PROJECT_SOURCE_DIR}/res/portable)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows-cpack-generator.cmake)

set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarnwick)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarnwick)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Tarnwick)
set(CPACK_NSIS_DISPLAY_NAME Tarnwick)
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/MAINICON.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/MAINICON.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarnwick.exe)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The Start-menu shortcut names the program's icon itself; both passes of the uninstaller
# over the Start-menu folder (the remembered one and the recorded one) remove it.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
  "CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\Tarnwick.lnk\" \"$INSTDIR\\tarnwick.exe\" \"\" \"$INSTDIR\\tarnwick.exe\" 0")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete \"$SMPROGRAMS\\$MUI_TEMP\\Tarnwick.lnk\"")

set(_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
# A 64-bit installer for a 64-bit program, and its own version record.
set(CPACK_NSIS_DEFINES "
  Target amd64-unicode
  !include FileFunc.nsh
  VIProductVersion ${PROJECT_VERSION}
  VIFileVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=1033 ProductName Tarnwick
  VIAddVersionKey /LANG=1033 ProductVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=1033 FileVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=1033 FileDescription \"Tarnwick installer\"
  VIAddVersionKey /LANG=1033 CompanyName \"${CPACK_PACKAGE_VENDOR}\"
  VIAddVersionKey /LANG=1033 LegalCopyright \"Copyright (c) 2026 The Tarnwick project, MIT License\"
  ; The vendor key holds only our key, which the uninstaller has dropped by now.
  Function un.onUninstSuccess
    DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"
  FunctionEnd")
# Apps and features shows the size; the uninstaller drops the whole key with the rest.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  IntFmt $0 \"0x%08X\" $0
  WriteRegDWORD SHCTX \"${_uninstall_key}\" EstimatedSize $0")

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
    ${PROJECT_SOURCE_DIR}/LICENSE ${CPACK_TARNWICK_PORTABLE_DIR}/README.txt ${CPACK_NSIS_MUI_ICON}
  COMMENT "Packing ${CPACK_PACKAGE_FILE_NAME}.exe and .zip"
  VERBATIM)
add_custom_target(windows_downloads ALL DEPENDS ${_downloads})
