# The program hardened as Debian's dpkg-buildflags hardens programs with
# hardening=+all, through the interface library "hardened" that its parts
# link: the stack protector, _FORTIFY_SOURCE in the optimised build types
# (it works through the optimiser, and glibc warns without it), and on ELF
# systems stack clash protection, full RELRO with BIND_NOW and a stack that
# is not executable; every program of the build is position-independent.
# Windows programs get the stack protector; MinGW-w64's linker gives them
# ASLR (high entropy) and DEP by default, and Windows probes the stack
# itself.
#
# A _FORTIFY_SOURCE level that the flags given already set, in any
# spelling (-D_FORTIFY_SOURCE=3, -Wp,-D_FORTIFY_SOURCE=3, ...), as a
# distribution's do, or that the compiler sets by default, as Ubuntu's
# does, is kept and never redefined: the build adds level 2 only where none
# is given. hardening_fortify says whether the build's programs are
# fortified, as "fortify" or "no-fortify", for the hardening test.
include_guard(GLOBAL)
option(LIST_TRANSFORM_HARDENING "Build a hardened program (stack protector, _FORTIFY_SOURCE, RELRO, ...)" ON)
add_library(hardened INTERFACE)
set(optimised_configs Release,RelWithDebInfo,MinSizeRel)
set(hardening_fortify no-fortify)
if(LIST_TRANSFORM_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  target_compile_options(hardened INTERFACE -fstack-protector-strong)

  set(given_flags "${CMAKE_CXX_FLAGS}")
  foreach(config IN ITEMS RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND given_flags " ${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
  if(given_flags MATCHES "_FORTIFY_SOURCE")
    if(given_flags MATCHES "_FORTIFY_SOURCE=[1-9]")
      set(hardening_fortify fortify)
    endif()
  else()
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS} -O2")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE\n#error none\n#endif\nint main() {}"
                              LIST_TRANSFORM_COMPILER_FORTIFIES)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    if(NOT LIST_TRANSFORM_COMPILER_FORTIFIES)
      target_compile_options(hardened INTERFACE
                             "$<$<CONFIG:${optimised_configs}>:-D_FORTIFY_SOURCE=2>")
    endif()
    set(hardening_fortify "$<IF:$<CONFIG:${optimised_configs}>,fortify,no-fortify>")
  endif()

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
