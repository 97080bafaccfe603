# The Windows packages, made by cpack in the Windows build folder: a zip to unpack anywhere and
# an NSIS installer (Debian's nsis builds it) with a Start-menu entry for the window program and
# an uninstaller. Both hold the two programs, stripped, with the shipped samples, the demo
# stream, the README and the licences beside them, where the programs find them whatever the
# working folder (platform/data_path.h).
install(TARGETS glyphon glyphon-pad RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/data/numeng.pos ${CMAKE_SOURCE_DIR}/data/numeng-multi.pos
              ${CMAKE_SOURCE_DIR}/data/numeng-all.pos ${CMAKE_SOURCE_DIR}/data/numeng-all.params
        DESTINATION data)
install(FILES ${CMAKE_SOURCE_DIR}/input/numeng.1 ${CMAKE_SOURCE_DIR}/input/numeng.labels
        DESTINATION input)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION .)   # where the README's links lead
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION . RENAME NOTICE.txt)

set(CPACK_PACKAGE_NAME Glyphon)
set(CPACK_PACKAGE_VENDOR "The Glyphon developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Recognises handprinted characters by elastic matching")
set(CPACK_PACKAGE_FILE_NAME glyphon-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Glyphon)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_STRIP_FILES ON)
# The Start-menu entries: glyphon.exe named "Glyphon", glyphon-pad.exe named "Glyphon Pad".
# They are written here, not from CPACK_PACKAGE_EXECUTABLES, for two faults seen in an install
# under Wine into a folder whose name is not in the ANSI code page (C:\Programme\Glyphé文字),
# where the entries failed ("File not found", "Invalid name"):
# - CPack's shortcuts name "$INSTDIR\.\glyphon.exe" (the programs' folder being the top one), and
#   the target that Wine makes of it names the install folder twice;
# - Wine's shell links keep the target's path in the ANSI code page alone (no Unicode copy), so
#   "文字" comes back as "??". Under Wine (its registry key is there) the target is therefore the
#   program's short name, which is ASCII; Windows keeps the Unicode path, and gets the long one.
set(GLYPHON_START_MENU "Glyphon|glyphon.exe" "Glyphon Pad|glyphon-pad.exe")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "")
foreach(entry IN LISTS GLYPHON_START_MENU)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 exe)
  string(APPEND CPACK_NSIS_CREATE_ICONS_EXTRA
         "\n  StrCpy $R9 '$INSTDIR\\${exe}'"
         "\n  ClearErrors"
         "\n  EnumRegKey $R8 HKLM 'Software\\Wine' 0"
         "\n  IfErrors +2"
         "\n  GetFullPathName /SHORT $R9 '$INSTDIR\\${exe}'"
         "\n  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\${name}.lnk' '$R9' '' '$INSTDIR\\${exe}'")
  string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA "\n  Delete '$SMPROGRAMS\\$MUI_TEMP\\${name}.lnk'")
endforeach()
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Glyphon)
set(CPACK_NSIS_PACKAGE_NAME Glyphon)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/glyphon.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/glyphon.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME glyphon.exe)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit Unicode installer: it runs where the programs run (a 64-bit Windows, or Wine without
# its 32-bit part) and takes any folder name.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
