# GoogleTest as the system installs it; where it is not installed for the
# target, as a cross build's is not, or is built for another C++ library,
# built here from its sources (Debian package googletest). Sets
# googletest_found.
option(LIST_TRANSFORM_GTEST_FROM_SOURCE
       "Build GoogleTest from its sources even where it is installed, as a build with a C++ library other than the system's needs"
       OFF)
set(googletest_found FALSE)
if(NOT LIST_TRANSFORM_GTEST_FROM_SOURCE)
  find_package(GTest QUIET)
endif()
if(GTest_FOUND)
  set(googletest_found TRUE)
else()
  set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
    set(googletest_found TRUE)
  else()
    message(WARNING "GoogleTest not found: its tests are not built. Install libgtest-dev, "
                    "or name its sources with -DGOOGLETEST_SOURCE_DIR=...")
  endif()
endif()
if(googletest_found)
  include(GoogleTest)
endif()
