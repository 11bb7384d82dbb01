# Helpers shared by every module.
#
# tamber_module(<target> DIR <folder> [DEPS <targets...>])
#   One static library from <folder>/*.cpp (not recursive). When <folder>/tests exists,
#   its *_test.cpp / *Test.cpp files become <target>_tests (GoogleTest, registered with ctest)
#   and its *_bench.cpp files become <target>_bench (Google Benchmark; ctest runs each of its
#   benchmarks once, for one short iteration, so that a benchmark that no longer runs fails).
#   With TAMBER_FUZZ each <Thing>_fuzz.cpp (one LLVMFuzzerTestOneInput) becomes the libFuzzer
#   executable <target>_fuzz_<Thing>; its seed inputs live in tests/fuzz/<Thing>/.
#
# tamber_tests(<name> DIR <tests folder> DEPS <targets...>)
#   Only the test and benchmark executables of a folder (used by game/, which is one library).
#
# Libraries, test and benchmark executables are unity builds: their sources are compiled in
# batches of TAMBER_UNITY_BATCH files, each batch one translation unit, so that the headers
# they share are parsed once a batch (most of a source's compile time is its headers). The
# sources of a batch therefore share one scope: helpers in anonymous namespaces or static
# functions need names of their own across a folder (or a namespace named after the file), and
# a file-scope using-directive or macro reaches the files after it. A source that cannot share
# is left out of the batches with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# -DTAMBER_UNITY=OFF compiles every source alone (as the fuzz targets always are).

set(TAMBER_ROOT ${CMAKE_SOURCE_DIR})

option(TAMBER_UNITY "Compile the sources of libraries, tests and benchmarks in batches (unity builds)" ON)
set(TAMBER_UNITY_BATCH 8 CACHE STRING "Sources per translation unit of the libraries' unity builds")
# A test or benchmark file is small next to the headers it parses (the system under test, the
# test support, GoogleTest): their batches are larger. Measured on game_shell_tests (20 files,
# sanitizer Debug, one core, no cache): 95.6 s of compiler time in batches of 8, 54.5 s in one.
# Every test folder compiles as one translation unit, so any batch size is safe.
set(TAMBER_TEST_UNITY_BATCH 32 CACHE STRING
    "Sources per translation unit of the test and benchmark executables' unity builds")

# The benchmarks' smoke runs draw on Mesa's OpenGL drivers (which keep allocations of their
# own until the process ends) and play into OpenAL Soft's null output. The simulation's tick
# benchmarks otherwise run for at least five seconds each whatever the command line asks
# (TAMBER_BENCH_TICKS=N makes them exactly N ticks).
set(TAMBER_BENCH_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${TAMBER_ROOT}/platform/d3d9/tests/mesa-leaks.supp;ALSOFT_DRIVERS=null"
    "TAMBER_BENCH_TICKS=1")

# Executables compiled file by file although unity builds are on (none at present): a test
# folder whose tests pass alone but not in one batch goes here until it is mended.
set(TAMBER_UNITY_PENDING)

# Library sources compiled alone: each defines a file-scope helper (constant, function, type)
# of the same name as another source of its library. Giving the helper a name of its own lets
# the source join the batches.
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)

# tamber_unity(<target> [BATCH <sources per translation unit>]), TAMBER_UNITY_BATCH by default.
function(tamber_unity target)
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  if(NOT U_BATCH)
    set(U_BATCH ${TAMBER_UNITY_BATCH})
  endif()
  if(TAMBER_UNITY AND NOT target IN_LIST TAMBER_UNITY_PENDING)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${U_BATCH})
    get_target_property(_sources ${target} SOURCES)
    foreach(_s ${_sources})
      get_filename_component(_s ${_s} ABSOLUTE)
      file(RELATIVE_PATH _rel ${TAMBER_ROOT} ${_s})
      if(_rel IN_LIST TAMBER_UNITY_ALONE)
        set_source_files_properties(${_s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # Included into the batch's source, a test file is no longer the main file, and g++ warns
    # about every fixture of an anonymous namespace that a TEST_F class derives from.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The sanitizer build optimises the libraries and benchmarks a little (-O1): the end-to-end and
# simulation tests spend most of their time in library code, which at -O0 under AddressSanitizer
# runs up to twice as slow. Frame pointers stay (stack traces of the sanitizers), and
# -ffp-contract=off above keeps floating-point results as at -O0. The tests' own sources stay
# at -O0 (they run little and are the most compiled). -DTAMBER_DEBUG_OPT=-O0 gives a build for
# stepping through the libraries in a debugger; builds without sanitizers are not changed.
if(TAMBER_SANITIZE OR TAMBER_TSAN)
  set(_debug_opt -O1)
else()
  set(_debug_opt "")
endif()
set(TAMBER_DEBUG_OPT "${_debug_opt}" CACHE STRING
    "Optimisation of the libraries and benchmarks in Debug builds (-O0, -Og, -O1; empty: none)")

function(tamber_debug_opt target)
  if(TAMBER_DEBUG_OPT)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:${TAMBER_DEBUG_OPT}>)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# tamber_test_cost(<test> [KEY <name in TAMBER_TEST_COSTS>] [SHARE <parts>])
#   Gives a test its COST from the table (the executable's figure divided by SHARE for a test
#   that runs one of SHARE shards of it).
function(tamber_test_cost test)
  cmake_parse_arguments(C "" "KEY;SHARE" "" ${ARGN})
  if(NOT C_KEY)
    string(REGEX REPLACE "_[0-9]+$" "" C_KEY ${test})
  endif()
  if(NOT C_SHARE)
    set(C_SHARE 1)
  endif()
  foreach(_entry ${TAMBER_TEST_COSTS})
    if(_entry MATCHES "^${C_KEY}=([0-9]+)$")
      math(EXPR _cost "${CMAKE_MATCH_1} / ${C_SHARE}")
      set_tests_properties(${test} PROPERTIES COST ${_cost})
    endif()
  endforeach()
endfunction()

# The standard library's headers are most of what every source parses (a renderer source of
# 200 lines reads 75,000 lines of headers, 62,000 of them the standard library's): the most
# used of them are parsed once, into one precompiled header that every library and benchmark
# reuses. The set stays small on purpose: every compile maps the whole header (with the
# sanitizers 64 MB for these; adding <filesystem>, <sstream>, <fstream>, <set> and the like
# makes it 92 MB), and a light source then pays more in page faults than its parsing saved.
# The tests' precompiled header holds the same and GoogleTest's header. -DTAMBER_PCH=OFF
# compiles without them (a source that forgets an include then shows).
option(TAMBER_PCH "Precompile the most used standard library headers" ON)
set(TAMBER_PCH_HEADERS
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
    <memory> <string> <string_view> <utility> <vector>)

function(tamber_pch target)
  if(NOT TAMBER_PCH)
    return()
  endif()
  if(NOT TARGET tamber_pch)
    add_library(tamber_pch STATIC ${TAMBER_ROOT}/cmake/Pch.cpp)
    target_precompile_headers(tamber_pch PRIVATE ${TAMBER_PCH_HEADERS})
    # A precompiled header is used only with the optimisation it was made with.
    tamber_debug_opt(tamber_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM tamber_pch)
endfunction()

# The tests' own sources keep AddressSanitizer's checks, made as calls into its run-time rather
# than inlined at each access: a test source's accesses are many and each runs little. Of
# UndefinedBehaviorSanitizer, which makes most of a test object's code at -O0, they leave out the
# null-pointer and alignment checks: a load or store through a null pointer faults and
# AddressSanitizer reports it with its stack, and the libraries keep both checks. Nor do they
# check the dynamic type of polymorphic objects (vptr): a cast or member call in a test on an
# object of the wrong type goes unreported, while the libraries' own casts and calls keep the
# check. The libraries, which run most of the time, keep every check inlined. Measured on test
# batches (one core, no cache): a third less compile time, objects half as large. The
# benchmarks' own sources take the same options in the sanitizer build, where each benchmark
# only runs once to show that it still runs (the figures come from Release builds). (Test sources
# are not compiled without the sanitizers: a header's inline function or template that a test
# source instantiates is what the linker keeps for the libraries' calls too, and the tests' own
# reads of the libraries' objects would go unchecked.)
set(TAMBER_TEST_SANITIZE_OPTIONS)
if(TAMBER_SANITIZE)
  set(TAMBER_TEST_SANITIZE_OPTIONS -fno-sanitize=null,alignment,vptr)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND TAMBER_TEST_SANITIZE_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND TAMBER_TEST_SANITIZE_OPTIONS
         "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
  endif()
endif()

function(tamber_test_pch target)
  if(NOT TARGET tamber_test_pch)
    add_library(tamber_test_pch STATIC ${TAMBER_ROOT}/cmake/TestPch.cpp)
    target_link_libraries(tamber_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(tamber_test_pch PRIVATE ${TAMBER_TEST_SANITIZE_OPTIONS})
    if(TAMBER_PCH)
      target_precompile_headers(tamber_test_pch PRIVATE ${TAMBER_PCH_HEADERS} <gtest/gtest.h>)
    else()
      target_precompile_headers(tamber_test_pch PRIVATE <gtest/gtest.h>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM tamber_test_pch)
endfunction()

# A benchmark executable's compile: in the sanitizer build at the libraries' optimisation with
# TAMBER_TEST_SANITIZE_OPTIONS and a precompiled header of its own that adds Google Benchmark's
# header (measured on the collision benchmark: 47% less compile time, its smoke run 18% longer;
# at -O0 the run would be 45% longer, more than the compile saves); in every other build as the
# libraries are, so that the figures of a Release build measure the code as shipped.
function(tamber_bench_compile target)
  tamber_debug_opt(${target})
  if(NOT TAMBER_SANITIZE)
    tamber_pch(${target})
    return()
  endif()
  target_compile_options(${target} PRIVATE ${TAMBER_TEST_SANITIZE_OPTIONS})
  if(NOT TARGET tamber_bench_pch)
    add_library(tamber_bench_pch STATIC ${TAMBER_ROOT}/cmake/BenchPch.cpp)
    target_link_libraries(tamber_bench_pch PRIVATE benchmark::benchmark)
    target_compile_options(tamber_bench_pch PRIVATE ${TAMBER_TEST_SANITIZE_OPTIONS})
    tamber_debug_opt(tamber_bench_pch)
    if(TAMBER_PCH)
      target_precompile_headers(tamber_bench_pch PRIVATE ${TAMBER_PCH_HEADERS}
                                <benchmark/benchmark.h>)
    else()
      target_precompile_headers(tamber_bench_pch PRIVATE <benchmark/benchmark.h>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM tamber_bench_pch)
endfunction()

# Every test program starts the shader code's isolation process before its first test when it
# holds that code (cmake/TestIsolation.cpp, compiled once).
function(tamber_test_isolation target)
  if(NOT TARGET tamber_test_isolation)
    add_library(tamber_test_isolation OBJECT ${TAMBER_ROOT}/cmake/TestIsolation.cpp)
    target_link_libraries(tamber_test_isolation PRIVATE GTest::gtest)
    target_compile_options(tamber_test_isolation PRIVATE ${TAMBER_TEST_SANITIZE_OPTIONS})
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:tamber_test_isolation>)
endfunction()

function(tamber_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  if(TAMBER_TESTS)
    file(GLOB _tests CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
    list(FILTER _tests EXCLUDE REGEX "_(bench|fuzz)\\.cpp$")
    if(_tests)
      add_executable(${name}_tests ${_tests})
      target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      # The isolation process of the shader code's tests is theirs to start and stop.
      if(NOT name STREQUAL "platform_shadercode")
        tamber_test_isolation(${name}_tests)
      endif()
      tamber_test_pch(${name}_tests)
      target_compile_options(${name}_tests PRIVATE ${TAMBER_TEST_SANITIZE_OPTIONS})
      tamber_unity(${name}_tests BATCH ${TAMBER_TEST_UNITY_BATCH})
      target_include_directories(${name}_tests PRIVATE ${TAMBER_ROOT})
      target_compile_definitions(${name}_tests PRIVATE TAMBER_TEST_DIR="${T_DIR}"
                                 TAMBER_SOURCE_DIR="${TAMBER_ROOT}")
      if(TAMBER_TEST_PER_CASE)
        gtest_discover_tests(${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                             DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
      else()
        # One process per executable: starting a sanitised executable per test case costs
        # more than most of the cases themselves.
        add_test(NAME ${name}_tests COMMAND ${name}_tests
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}_tests PROPERTIES TIMEOUT 900)
        tamber_test_cost(${name}_tests)
      endif()
    endif()
  endif()
  if(TAMBER_FUZZ)
    file(GLOB _fuzz CONFIGURE_DEPENDS ${T_DIR}/*_fuzz.cpp)
    foreach(_f ${_fuzz})
      get_filename_component(_stem ${_f} NAME_WE)
      string(REGEX REPLACE "_fuzz$" "" _stem ${_stem})
      add_executable(${name}_fuzz_${_stem} ${_f})
      target_link_libraries(${name}_fuzz_${_stem} PRIVATE ${T_DEPS})
      target_link_options(${name}_fuzz_${_stem} PRIVATE -fsanitize=fuzzer)
      target_include_directories(${name}_fuzz_${_stem} PRIVATE ${TAMBER_ROOT})
      target_compile_definitions(${name}_fuzz_${_stem} PRIVATE TAMBER_TEST_DIR="${T_DIR}"
                                 TAMBER_SOURCE_DIR="${TAMBER_ROOT}")
    endforeach()
  endif()
  if(TAMBER_BENCH)
    file(GLOB _bench CONFIGURE_DEPENDS ${T_DIR}/*_bench.cpp)
    if(_bench)
      add_executable(${name}_bench ${_bench})
      target_link_libraries(${name}_bench PRIVATE ${T_DEPS} benchmark::benchmark benchmark::benchmark_main)
      target_include_directories(${name}_bench PRIVATE ${TAMBER_ROOT})
      target_compile_definitions(${name}_bench PRIVATE TAMBER_TEST_DIR="${T_DIR}"
                                 TAMBER_SOURCE_DIR="${TAMBER_ROOT}")
      tamber_bench_compile(${name}_bench)
      tamber_unity(${name}_bench BATCH ${TAMBER_TEST_UNITY_BATCH})
      if(TAMBER_TESTS)
        # A smoke run, not a measurement: every benchmark once, for one iteration (a minimum
        # time of zero stops after the first), its figures never compared with anything.
        add_test(NAME ${name}_bench COMMAND ${name}_bench --benchmark_min_time=0
                 --benchmark_repetitions=1
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        # A benchmark that skips with an error still exits with 0: its report fails the test.
        set_tests_properties(${name}_bench PROPERTIES TIMEOUT 900 LABELS bench
                             FAIL_REGULAR_EXPRESSION "ERROR OCCURRED"
                             ENVIRONMENT "${TAMBER_BENCH_ENVIRONMENT}")
        tamber_test_cost(${name}_bench)
      endif()
    endif()
  endif()
endfunction()

function(tamber_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
  list(FILTER _src INCLUDE REGEX "\\.cpp$")
  if(_src)
    file(GLOB _all CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
    add_library(${target} STATIC ${_all})
    tamber_pch(${target})
    tamber_debug_opt(${target})
    tamber_unity(${target})
    target_include_directories(${target} PUBLIC ${TAMBER_ROOT})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    # Nothing written yet: an empty interface library keeps the dependants building.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${TAMBER_ROOT})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  if(EXISTS ${M_DIR}/tests)
    tamber_tests(${target} DIR ${M_DIR}/tests DEPS ${target})
  endif()
endfunction()
