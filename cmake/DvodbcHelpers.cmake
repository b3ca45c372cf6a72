add_custom_target(fuzzers)
# The run-time set (the top CMakeLists.txt fills it): every test program depends on it.
add_custom_target(dv_runtime)

# Build helpers shared by every folder.

if(DVODBC_SANITIZE)
  set(_dv_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_dv_san})
  add_link_options(${_dv_san})
  # Programs that are not ours (isql, python3) need the runtime preloaded to load our libraries.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE DVODBC_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(DVODBC_SANITIZER_PRELOAD "${DVODBC_ASAN_RUNTIME}")
else()
  set(DVODBC_SANITIZER_PRELOAD "")
endif()

if(DVODBC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DVODBC_FUZZ needs clang (CXX=clang++)")
  endif()
  # Undefined behaviour stops a fuzz run like a crash, so it is found and kept as an input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A shared library that exports exactly the symbols its version script lists. Every symbol must
# be defined at link time, except under libFuzzer, where clang leaves the sanitizer runtime to
# the executable.
function(dv_export_map target map_file)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map_file} -Wl,-Bsymbolic)
  if(NOT DVODBC_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map_file})
endfunction()

# dv_add_gtest(name SOURCES ... LIBS ... [ENV var=value ...] [LABELS ...])
# Every test program gets the shared main (private directories per test process); ENV values
# are set by that main before the tests run.
function(dv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(DVODBC_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} dv_test_support GTest::gtest GTest::gmock)
  add_dependencies(${name} dv_runtime)
  set(_env "DVODBC_DIST_DIR=${DVODBC_DIST_DIR}" "DVODBC_SANITIZER_PRELOAD=${DVODBC_SANITIZER_PRELOAD}" ${T_ENV})
  string(REPLACE ";" "\\n" _env "${_env}")
  target_compile_definitions(${name} PRIVATE "DVODBC_TEST_ENV=\"${_env}\"")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "unit;${T_LABELS}")
endfunction()

# dv_add_fuzzer(name SOURCES ... LIBS ... [SECONDS n] [MAX_LEN n] [RUNTIME]): built and run only
# with DVODBC_FUZZ. Each CTest run fuzzes for SECONDS, at least DVODBC_FUZZ_SECONDS (180 unless
# set), with inputs of up to MAX_LEN bytes (4096 unless given: give the size of the largest
# structure the parser reads). The seeds in <folder>/fuzz/<name>/ are read and run first on every
# run, so a crash kept there fails the run until it is mended; new crashes are written to the
# build folder as <name>-crash-*. RUNTIME builds the run-time set first, for a target that loads
# libraries by name.
set(DVODBC_FUZZ_SECONDS 180 CACHE STRING "Least time in seconds each fuzz target runs under CTest")
function(dv_add_fuzzer name)
  cmake_parse_arguments(F "RUNTIME" "SECONDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT DVODBC_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS OR F_SECONDS LESS DVODBC_FUZZ_SECONDS)
    set(F_SECONDS ${DVODBC_FUZZ_SECONDS})
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  if(F_RUNTIME)
    add_dependencies(${name} dv_runtime)
  endif()
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${_corpus})
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  if(EXISTS ${_seeds})
    set(_seed_arg ${_seeds})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${F_SECONDS} -max_len=${F_MAX_LEN} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                   ${_corpus} ${_seed_arg})
  math(EXPR _timeout "${F_SECONDS} * 3 + 300")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${_timeout})
endfunction()

# dv_add_benchmark(name SOURCES ... LIBS ...): Google Benchmark programs, run by scripts/bench.sh.
function(dv_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT DVODBC_BENCHMARKS OR DVODBC_FUZZ)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  add_dependencies(${name} dv_runtime)
  set_property(GLOBAL APPEND PROPERTY DVODBC_BENCHMARK_TARGETS ${name})
endfunction()
