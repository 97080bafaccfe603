# The Windows targets, built by the mingw-w64 cross-compiler (cmake --preset windows):
# glyphon.exe (the Win32 window), glyphon-batch.exe and the programs and tests run under Wine.
# Every program is linked statically, so that it imports nothing but the system's own DLLs
# (GDI32, KERNEL32, USER32, msvcrt; tests/wine checks the import tables).
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/host-headers.cmake)

# Standard output in binary mode, linked into every program as an object file.
add_library(glyphon_stdout OBJECT platform/stdout_win32.cpp)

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

# The resources alone, compiled to a .res file that the tests read back.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/glyphon.res
  COMMAND ${CMAKE_RC_COMPILER} -O res -I ${CMAKE_SOURCE_DIR}/app/win32 -I ${CMAKE_BINARY_DIR}
          ${CMAKE_SOURCE_DIR}/app/win32/glyphon.rc ${CMAKE_BINARY_DIR}/glyphon.res
  DEPENDS ${CMAKE_SOURCE_DIR}/app/win32/glyphon.rc ${CMAKE_SOURCE_DIR}/app/win32/resource.h
          ${CMAKE_BINARY_DIR}/glyphon.ico
  VERBATIM)
add_custom_target(glyphon_res ALL DEPENDS ${CMAKE_BINARY_DIR}/glyphon.res)

add_executable(glyphon WIN32 app/win32/glyphon_win32.cpp app/win32/glyphon.rc
                             $<TARGET_OBJECTS:glyphon_stdout>)
target_include_directories(glyphon PRIVATE ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/app/win32)
add_dependencies(glyphon glyphon_icon)
set_source_files_properties(app/win32/glyphon.rc PROPERTIES OBJECT_DEPENDS
                            "${CMAKE_BINARY_DIR}/glyphon.ico;${CMAKE_SOURCE_DIR}/app/win32/resource.h")
target_link_libraries(glyphon glyphon_core glyphon_win32_draw glyphon_exit)
set_target_properties(glyphon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# glyphon-batch.exe: the batch program's own build files, with the header-only libraries and
# standard output in binary mode.
include(GNUInstallDirs)
add_subdirectory(tools/batch)
target_link_libraries(glyphon-batch glyphon_host_headers)
target_sources(glyphon-batch PRIVATE $<TARGET_OBJECTS:glyphon_stdout>)
if(BUILD_TESTING)
  add_subdirectory(tests/wine)
endif()
