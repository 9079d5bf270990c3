# WTARVEL_FUZZ=ON (clang only) instruments every target for libFuzzer's
# coverage, with AddressSanitizer and UndefinedBehaviorSanitizer, and builds
# the fuzz targets of tests/fuzz as libFuzzer programs (the target
# wtarvel_fuzzers). scripts/fuzz builds this way into build-fuzz/.
option(WTARVEL_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(WTARVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WTARVEL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                 -fno-omit-frame-pointer)
  add_compile_options(${fuzz_flags})
  add_link_options(${fuzz_flags})
endif()
