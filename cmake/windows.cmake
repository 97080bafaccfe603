# The Windows targets, built by the mingw-w64 cross-compiler (cmake --preset windows):
# glyphon.exe (the Win32 window), glyphon-batch.exe and the programs and tests run under Wine.
# Every program is linked statically, so that it imports nothing but the system's own DLLs
# (GDI32, KERNEL32, USER32, msvcrt; tests/wine checks the import tables).
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/host-headers.cmake)

# Standard output in binary mode, linked into every program as an object file.
add_library(glyphon_stdout OBJECT platform/stdout_win32.cpp)

# Where a program finds its shipped files when the working folder lacks them: beside the .exe.
add_library(glyphon_data_path STATIC platform/data_path.cpp)

# The drawing operations on the main window (GetDC, FillRect, SetPixel, TextOutA).
add_library(glyphon_win32_draw STATIC platform/draw_win32.cpp)
target_link_libraries(glyphon_win32_draw PUBLIC gdi32 user32)

# The offscreen framebuffer, with the texts drawn by GDI and pictures written by stb_image_write.
add_library(glyphon_offscreen STATIC platform/offscreen.cpp platform/offscreen_png_win32.cpp
                                     platform/text_raster_win32.cpp)
target_link_libraries(glyphon_offscreen PUBLIC gdi32 PRIVATE glyphon_host_headers)

# The icon file of the resources, from the same pixels as the Linux program's icons.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/glyphon.ico
  COMMAND python3 ${CMAKE_SOURCE_DIR}/app/win32/make_ico.py
          ${CMAKE_SOURCE_DIR}/app/icons/icon_pixels.h ${CMAKE_BINARY_DIR}/glyphon.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/app/win32/make_ico.py ${CMAKE_SOURCE_DIR}/app/icons/icon_pixels.h
  VERBATIM)
add_custom_target(glyphon_icon DEPENDS ${CMAKE_BINARY_DIR}/glyphon.ico)

# Every program's manifest (app/win32/manifest.xml.in) and the version its resources state.
string(REPLACE "." "," GLYPHON_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(GLYPHON_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
file(WRITE ${CMAKE_BINARY_DIR}/glyphon_version.h.new
     "#define GLYPHON_VERSION_COMMAS ${GLYPHON_VERSION_COMMAS}\n"
     "#define GLYPHON_VERSION_STRING \"${PROJECT_VERSION}\"\n")
file(COPY_FILE ${CMAKE_BINARY_DIR}/glyphon_version.h.new ${CMAKE_BINARY_DIR}/glyphon_version.h
     ONLY_IF_DIFFERENT)
foreach(program glyphon glyphon-batch glyphon-pad)
  set(GLYPHON_EXE ${program}.exe)
  string(REPLACE "-" "." GLYPHON_EXE_NAME ${program})
  if(program STREQUAL "glyphon")
    set(GLYPHON_DESCRIPTION "Glyphon")
  elseif(program STREQUAL "glyphon-pad")
    set(GLYPHON_DESCRIPTION "Glyphon Pad")
  else()
    set(GLYPHON_DESCRIPTION "Glyphon batch recogniser")
  endif()
  configure_file(app/win32/manifest.xml.in ${CMAKE_BINARY_DIR}/${program}.manifest @ONLY)
endforeach()
set(GLYPHON_RC_DEPENDS ${CMAKE_BINARY_DIR}/glyphon.ico ${CMAKE_SOURCE_DIR}/app/win32/version.rc
    ${CMAKE_BINARY_DIR}/glyphon_version.h ${CMAKE_SOURCE_DIR}/app/win32/manifest.xml.in)

# The resources alone, compiled to .res files that the tests read back.
foreach(program glyphon glyphon-batch)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${program}.res
    COMMAND ${CMAKE_RC_COMPILER} -O res -I ${CMAKE_SOURCE_DIR}/app/win32 -I ${CMAKE_BINARY_DIR}
            ${CMAKE_SOURCE_DIR}/app/win32/${program}.rc ${CMAKE_BINARY_DIR}/${program}.res
    DEPENDS ${CMAKE_SOURCE_DIR}/app/win32/${program}.rc ${CMAKE_SOURCE_DIR}/app/win32/resource.h
            ${GLYPHON_RC_DEPENDS}
    VERBATIM)
endforeach()
add_custom_target(glyphon_res ALL DEPENDS ${CMAKE_BINARY_DIR}/glyphon.res
                                          ${CMAKE_BINARY_DIR}/glyphon-batch.res)

add_executable(glyphon WIN32 app/win32/glyphon_win32.cpp app/win32/glyphon.rc
                             $<TARGET_OBJECTS:glyphon_stdout>)
target_include_directories(glyphon PRIVATE ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/app/win32)
add_dependencies(glyphon glyphon_icon)
set_source_files_properties(app/win32/glyphon.rc PROPERTIES OBJECT_DEPENDS
                            "${GLYPHON_RC_DEPENDS};${CMAKE_SOURCE_DIR}/app/win32/resource.h")
target_link_libraries(glyphon glyphon_core glyphon_win32_draw glyphon_data_path)
set_target_properties(glyphon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# glyphon-batch.exe: the batch program's own build files, with the header-only libraries,
# standard output in binary mode and resources of its own. The Windows packages hold every
# program in their top folder, with the data beside them (platform/data_path.h looks there).
set(CMAKE_INSTALL_BINDIR .)
include(GNUInstallDirs)
add_subdirectory(tools/batch)
target_link_libraries(glyphon-batch glyphon_host_headers)
target_sources(glyphon-batch PRIVATE $<TARGET_OBJECTS:glyphon_stdout>
                                     ${CMAKE_SOURCE_DIR}/app/win32/glyphon-batch.rc)
target_include_directories(glyphon-batch PRIVATE ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/app/win32)
add_dependencies(glyphon-batch glyphon_icon)
set_source_files_properties(app/win32/glyphon-batch.rc PROPERTIES OBJECT_DEPENDS
                            "${GLYPHON_RC_DEPENDS}")

# glyphon-pad.exe: the writing pad over the pad's model (pad/: glyphon_pad_model), with the Windows
# ways of the writer's files (platform/files_win32.cpp: whole-file reads, the durable replace) and
# folder (pad/folder_win32.cpp: the lock, %APPDATA%). A reading draws on no window (the pad draws
# its own views). Besides the system's GDI32, KERNEL32, USER32 and msvcrt it imports COMDLG32, for the Open
# and Save dialogs.
add_executable(glyphon-pad WIN32 app/win32/pad_win32.cpp app/win32/glyphon-pad.rc
                                 platform/no_window.cpp $<TARGET_OBJECTS:glyphon_stdout>)
target_include_directories(glyphon-pad PRIVATE ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/app/win32)
add_dependencies(glyphon-pad glyphon_icon)
set_source_files_properties(app/win32/glyphon-pad.rc PROPERTIES OBJECT_DEPENDS
                            "${GLYPHON_RC_DEPENDS};${CMAKE_SOURCE_DIR}/app/win32/pad_resource.h")
target_link_libraries(glyphon-pad glyphon_pad_model glyphon_files glyphon_core glyphon_exit
                      glyphon_data_path glyphon_host_headers comdlg32 gdi32 user32)
set_target_properties(glyphon-pad PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

include(cmake/windows-package.cmake)
if(BUILD_TESTING)
  add_subdirectory(tests/wine)
endif()
