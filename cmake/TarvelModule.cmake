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

# tarvel_test(<Module> SOURCES ... LIBS ...)
# One GoogleTest executable per module, registered with CTest.
function(tarvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(Test${name} ${ARG_SOURCES})
  target_link_libraries(Test${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(Test${name} PRIVATE
    TARVEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set_target_properties(Test${name} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(Test${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
