list(APPEND TARVEL_PREVIEW_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ListOperationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuoteInteriorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListAutoformatTest.cpp)
