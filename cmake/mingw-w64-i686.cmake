# Cross-builds the 32-bit Windows program with MinGW-w64 (Debian package
# g++-mingw-w64-i686-posix) and runs it under 32-bit Wine (wine32:i386).
set(mingw_target i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(wine_loader /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
