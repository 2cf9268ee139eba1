# A program linked with its C++ runtime: GCC and Clang link the C++ library
# they use (libstdc++, or libc++ with libc++abi) and libgcc into a program
# on request.
include_guard(GLOBAL)

function(link_runtime_statically target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  else()
    message(FATAL_ERROR "LIST_TRANSFORM_STATIC_RUNTIME works with GCC and Clang only, not "
                        "${CMAKE_CXX_COMPILER_ID}. With MSVC set CMAKE_MSVC_RUNTIME_LIBRARY "
                        "to MultiThreaded instead.")
  endif()
endfunction()
