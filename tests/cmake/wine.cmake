# A cross build's Windows programs run under Wine (tools/wine-run), in a
# prefix of the build's own (see the toolchain file). The build makes the
# prefix first, once: two runs that each find no prefix make one each, and
# one may fail. Wine's server outlives each run for a while; the last test
# to need it ends it, so that none is left. A test that runs a program there
# takes wine_properties; a target whose programs run there depends on
# wine_prefix.
set(wine_properties)
if(NOT suite_met_wine)
  return()
endif()
add_custom_command(OUTPUT wine_prefix.stamp
                   COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot
                   COMMAND ${CMAKE_COMMAND} -E touch wine_prefix.stamp
                   COMMENT "Setting up the Wine prefix" VERBATIM)
add_custom_target(wine_prefix DEPENDS wine_prefix.stamp)
add_test(NAME wine_server_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
set(wine_properties FIXTURES_REQUIRED wine)
