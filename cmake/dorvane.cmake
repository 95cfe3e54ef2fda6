# One static library per source folder, built from every .cpp in it, so that a
# new module needs no edit here.
function(dv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest program per library, from every .cpp in its test folder; each
# case runs in its own process, so module state never leaks between cases.
# Cases whose suite name ends in "Gl" need a display: they also carry the
# label gl; cases whose suite name ends in "Long" carry the label long (both
# set after discovery, since a label list cannot pass through it).
# SOURCES adds fixtures another suite owns.
function(dv_test_suite label)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe test_${label})
  add_executable(${exe} ${sources} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE dv_testing ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${exe}
    TEST_PREFIX "${label}."
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
  set(DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(EXE ${exe})
  set(LABEL ${label})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/suite_labels.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suite_labels.cmake @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suite_labels.cmake)
endfunction()

# Google Benchmark programs, built into build/bench/.
function(dv_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
