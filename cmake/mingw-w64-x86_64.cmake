# Cross-compiling the Windows programs on Debian with mingw-w64 (x86_64, POSIX threads):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# The -posix compiler is named in full: with both flavours installed the plain name may point
# to the win32 one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools of the build run the programs through Wine.
find_program(GLYPHON_WINE NAMES wine)
if(GLYPHON_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHON_WINE})
endif()

# GCC keeps the Windows x64 stack aligned to 16 bytes only, and may move AVX values that it
# spills there with instructions that need 32 or 64 (GCC bug 54412), which fault in the code
# paths chosen at start-up for AVX2 and AVX-512 processors. The assembler writes those moves
# as their unaligned forms instead, which compute the same.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
