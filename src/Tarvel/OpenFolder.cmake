# The open folder: workspace events, availability, link index upkeep, search index
# feeding and outside changes to open pages.
list(APPEND TARVEL_APP_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LinkFactsCache.h ${CMAKE_CURRENT_LIST_DIR}/LinkFactsCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationHub.h ${CMAKE_CURRENT_LIST_DIR}/NotificationHub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenFolder.h ${CMAKE_CURRENT_LIST_DIR}/OpenFolder.cpp)
list(APPEND TARVEL_APP_MODEL_LIBS Tarvel::Workspace Tarvel::Search)
