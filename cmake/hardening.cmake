# The program hardened as Debian's dpkg-buildflags hardens programs with
# hardening=+all, through the interface library "hardened" that its parts
# link: the stack protector, _FORTIFY_SOURCE in the optimised build types
# (it works through the optimiser, and glibc warns without it; a build of
# another type with flags of its own, as Debian's are, brings its own), and
# on ELF systems stack clash protection, full RELRO with BIND_NOW and a
# stack that is not executable; every program of the build is
# position-independent. Windows programs get the stack protector;
# MinGW-w64's linker gives them ASLR (high entropy) and DEP by default, and
# Windows probes the stack itself.
option(LIST_TRANSFORM_HARDENING "Build a hardened program (stack protector, _FORTIFY_SOURCE, RELRO, ...)" ON)
add_library(hardened INTERFACE)
set(optimised_configs Release,RelWithDebInfo,MinSizeRel)
if(LIST_TRANSFORM_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  target_compile_options(hardened INTERFACE -fstack-protector-strong
                         "$<$<CONFIG:${optimised_configs}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(WIN32)
    # MinGW-w64's stack protector lives in libssp, which the driver links
    # when told at link time too.
    target_link_options(hardened INTERFACE -fstack-protector-strong)
  elseif(NOT APPLE)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(hardened INTERFACE -fstack-clash-protection)
    target_link_options(hardened INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  endif()
endif()
