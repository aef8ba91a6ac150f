# Scenario tests of the open folder on real temporary folders with the real watcher.
list(APPEND TARVEL_APP_MODEL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OpenFolderTest.cpp)

# Stops an open folder and quits at once; built beside the test executable, where
# the test looks for it.
add_executable(OpenFolderQuitChild ${CMAKE_CURRENT_LIST_DIR}/OpenFolderQuitChild.cpp)
target_link_libraries(OpenFolderQuitChild PRIVATE Tarvel::AppModel)
