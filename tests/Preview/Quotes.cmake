list(APPEND TARVEL_PREVIEW_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QuoteEditingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuoteKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuoteCommandsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockDeletionTest.cpp)
