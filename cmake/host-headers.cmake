# Header-only libraries of the Linux system for the cross-compiled builds (the Windows programs,
# the web build): glyphon_host_headers puts stb and CLI11 on the compiler's path, and only their
# own folders, never /usr/include itself.
find_path(GLYPHON_STB_DIR stb_image_write.h PATHS /usr/include/stb NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(GLYPHON_CLI11_PARENT CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(GLYPHON_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${GLYPHON_HOST_HEADERS})
file(CREATE_LINK ${GLYPHON_CLI11_PARENT}/CLI ${GLYPHON_HOST_HEADERS}/CLI SYMBOLIC)
add_library(glyphon_host_headers INTERFACE)
target_include_directories(glyphon_host_headers SYSTEM INTERFACE ${GLYPHON_STB_DIR}
                           ${GLYPHON_HOST_HEADERS})
