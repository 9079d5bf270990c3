# WTARVEL_SANITIZE=ON builds every target with AddressSanitizer (leak
# detection included) and UndefinedBehaviorSanitizer; a sanitized program
# stops at its first finding. scripts/test --sanitize builds this way into
# build-sanitize/ and runs the suite there.
option(WTARVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(WTARVEL_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
  # Through the sanitizers' instrumentation GCC's flow analysis warns that
  # moving an empty std::optional reads its unset payload; the plain build
  # keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Every program of a sanitized build carries the runtime options below, so a
# test, the command-line tool it starts and a program run by hand behave
# alike; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still add to them.
# Called once all targets exist.
function(wtarvel_sanitize_programs)
  if(NOT WTARVEL_SANITIZE)
    return()
  endif()
  add_library(wtarvel_sanitizer_options OBJECT ${CMAKE_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
  target_compile_definitions(wtarvel_sanitizer_options PRIVATE
    WTARVEL_ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
    WTARVEL_UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    WTARVEL_LSAN_OPTIONS="suppressions=${CMAKE_SOURCE_DIR}/cmake/sanitizer-suppressions.txt")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE wtarvel_sanitizer_options)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()
