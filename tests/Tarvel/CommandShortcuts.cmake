# The catalog's shortcuts against the platform's standard keys: a test of its own,
# as QKeySequence needs QtGui, which the application model does not link.
find_package(Qt6 6.4 QUIET COMPONENTS Gui)
if(Qt6Gui_FOUND AND TARGET Tarvel::AppModel)
  tarvel_test(AppShortcuts SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandShortcutsTest.cpp
    LIBS Tarvel::AppModel Qt6::Gui)
endif()
