# wtarvel_add_test(NAME SOURCES ... LIBS ... [PROPERTIES ...])
# One GoogleTest executable, registered with CTest test by test; PROPERTIES
# are added to every test (a RESOURCE_LOCK, say). Tests find the Python
# checkers and the test database through the environment that scripts/test
# sets up.
function(wtarvel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT WTARVEL_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WTARVEL_PYTHON="${WTARVEL_PYTHON}"
    WTARVEL_TEST_TOOLS="${WTARVEL_TEST_TOOLS}")
  if(CMAKE_CROSSCOMPILING)
    # One test per program: each start under the emulator (Wine) costs.
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
