# tarvel_module(<Module> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Declares the library Tarvel<Module> with the alias Tarvel::<Module>; headers are
# included as "<Module>/Header.h" from the src folder.
function(tarvel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(Tarvel${name} STATIC ${ARG_SOURCES})
  add_library(Tarvel::${name} ALIAS Tarvel${name})
  target_include_directories(Tarvel${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(Tarvel${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_target_properties(Tarvel${name} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
endfunction()

# tarvel_test(<Module> SOURCES ... LIBS ... [SHARDS n])
# One GoogleTest executable per module, registered with CTest as n tests that each
# run a GoogleTest shard of the executable (one process per shard, not per case).
set(TARVEL_TEST_SHARDS 2 CACHE STRING "CTest tests (GoogleTest shards) per test executable")
function(tarvel_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(Test${name} ${ARG_SOURCES})
  target_link_libraries(Test${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(Test${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(Test${name} PRIVATE
    TARVEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TARVEL_SAMPLE="${PROJECT_SOURCE_DIR}/sample")
  set_target_properties(Test${name} PROPERTIES AUTOMOC ON)
  # Test bodies are long runs of checks: optimised lightly and with line tables only,
  # they build in about half the time, while the code under test keeps the build's flags.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(Test${name} PRIVATE -O1 -g1)
  endif()
  set(shards ${TARVEL_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND Test${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}/${shard} PROPERTIES
      LABELS ${name}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
