# wtarvel_add_test(NAME SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest test by test. Tests find
# the Python checkers and the test database through the environment that
# scripts/test sets up.
function(wtarvel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WTARVEL_PYTHON="${WTARVEL_PYTHON}"
    WTARVEL_TEST_TOOLS="${WTARVEL_TEST_TOOLS}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
