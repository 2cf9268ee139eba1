# Cross-builds the Windows program on Linux with MinGW-w64 and runs what it
# builds, tests included, under Wine: for x86-64 (Debian packages
# g++-mingw-w64-x86-64-posix and wine64), or for 32-bit x86 through
# mingw-w64-i686.cmake (g++-mingw-w64-i686-posix and wine32:i386).
if(NOT DEFINED mingw_target)
  set(mingw_target x86_64-w64-mingw32)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(wine_loader /usr/lib/wine/wine64)
endif()
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe runs on its own, without MinGW's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs of the build run under Wine, in a prefix of the build's own.
cmake_path(SET wine_run NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINELOADER=${wine_loader} ${wine_run})
