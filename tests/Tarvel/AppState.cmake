list(APPEND TARVEL_APP_MODEL_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StateTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/AppSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateLocationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandCatalogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StarredPagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StateFileReadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRouteTest.cpp)
