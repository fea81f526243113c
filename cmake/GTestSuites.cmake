# vorlane_add_gtest_suites(TARGET): registers a GoogleTest program with CTest as one test per
# test suite (`SuiteName`, run as `TARGET --gtest_filter=SuiteName.*`), so a suite's tests share
# one process and its start-up: loading the program, the simulated host, its GL context and
# fonts cost about 0.9 s of CPU per process, more than most of the tests themselves. Every test
# program passes whole in one process in any order (scripts/shuffled-tests), so this changes
# nothing a test checks. A failing suite's output (ctest --output-on-failure) names each failing
# test ("[  FAILED  ] Suite.Test"), and the log (build/Testing/Temporary/LastTest.log) holds
# every test's "[ RUN      ]" and "[       OK ]" lines. One test: `ctest -R '^Suite$'`, or the
# program itself with --gtest_filter=Suite.Test.
#
# The list is read from the program after each link (`--gtest_list_tests`), as
# gtest_discover_tests does for one test each.
function(vorlane_add_gtest_suites target)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "CTEST_FILE=${list_file}"
      -P "${CMAKE_SOURCE_DIR}/cmake/GTestSuitesList.cmake"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
