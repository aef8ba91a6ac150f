# Tests of page documents, their store and the page writer.
list(APPEND TARVEL_APP_MODEL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentTest.cpp)
