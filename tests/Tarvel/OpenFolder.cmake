# Scenario tests of the open folder on real temporary folders with the real watcher.
list(APPEND TARVEL_APP_MODEL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OpenFolderTest.cpp)
