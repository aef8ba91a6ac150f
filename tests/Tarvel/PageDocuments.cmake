# Tests of page documents, their store and the page writer.
list(APPEND TARVEL_APP_MODEL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CoordinatedPageWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentDiskTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageWriterCrashTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveResultsTest.cpp)

# Saves a page in a loop until the crash-safety test kills it; built beside the
# test executable, where the test looks for it.
add_executable(PageWriterCrashChild ${CMAKE_CURRENT_LIST_DIR}/PageWriterCrashChild.cpp)
target_link_libraries(PageWriterCrashChild PRIVATE Tarvel::AppModel)
