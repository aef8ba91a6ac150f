# State files, settings, window routes and folder access of the application model.
list(APPEND TARVEL_APP_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppSettings.h ${CMAKE_CURRENT_LIST_DIR}/AppSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateLocation.h ${CMAKE_CURRENT_LIST_DIR}/AppStateLocation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonSettingsFormat.h ${CMAKE_CURRENT_LIST_DIR}/JsonSettingsFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorMode.h ${CMAKE_CURRENT_LIST_DIR}/EditorMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderAccess.h ${CMAKE_CURRENT_LIST_DIR}/FolderAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonRead_p.h ${CMAKE_CURRENT_LIST_DIR}/JsonRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonWriter.h ${CMAKE_CURRENT_LIST_DIR}/JsonWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionFile.h ${CMAKE_CURRENT_LIST_DIR}/SessionFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StarredPages.h ${CMAKE_CURRENT_LIST_DIR}/StarredPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabRegrouping.h ${CMAKE_CURRENT_LIST_DIR}/TabRegrouping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableWidths.h ${CMAKE_CURRENT_LIST_DIR}/TableWidths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowFrame.h ${CMAKE_CURRENT_LIST_DIR}/WindowFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRoute.h ${CMAKE_CURRENT_LIST_DIR}/WindowRoute.cpp)
