# Helpers shared by every module.
#
# tamber_module(<target> DIR <folder> [DEPS <targets...>])
#   One static library from <folder>/*.cpp (not recursive). When <folder>/tests exists,
#   its *_test.cpp / *Test.cpp files become <target>_tests (GoogleTest, registered with ctest)
#   and its *_bench.cpp files become <target>_bench (Google Benchmark, not run by ctest).
#   With TAMBER_FUZZ each <Thing>_fuzz.cpp (one LLVMFuzzerTestOneInput) becomes the libFuzzer
#   executable <target>_fuzz_<Thing>; its seed inputs live in tests/fuzz/<Thing>/.
#
# tamber_tests(<name> DIR <tests folder> DEPS <targets...>)
#   Only the test and benchmark executables of a folder (used by game/, which is one library).

set(TAMBER_ROOT ${CMAKE_SOURCE_DIR})

# GoogleTest's header is the heaviest part of every test source: it is parsed once, into one
# precompiled header that every test executable reuses (one per executable cost ~100 MB each).
function(tamber_test_pch)
  if(TAMBER_TESTS AND NOT TARGET tamber_test_pch)
    add_library(tamber_test_pch STATIC ${TAMBER_ROOT}/cmake/TestPch.cpp)
    target_link_libraries(tamber_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(tamber_test_pch PRIVATE <gtest/gtest.h>)
  endif()
endfunction()

function(tamber_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  if(TAMBER_TESTS)
    file(GLOB _tests CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
    list(FILTER _tests EXCLUDE REGEX "_(bench|fuzz)\\.cpp$")
    if(_tests)
      add_executable(${name}_tests ${_tests})
      target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      tamber_test_pch()
      target_precompile_headers(${name}_tests REUSE_FROM tamber_test_pch)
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
