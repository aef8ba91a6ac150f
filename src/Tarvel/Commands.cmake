# The command catalog: identities, entries per menu, titles and shortcut glyphs.
list(APPEND TARVEL_APP_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommandCatalog.h ${CMAKE_CURRENT_LIST_DIR}/CommandCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandID.h ${CMAKE_CURRENT_LIST_DIR}/CommandID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandMenus_p.h ${CMAKE_CURRENT_LIST_DIR}/CommandMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcut.h ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcut.cpp)
