# tarvel_precompile_large_targets()
# Gives every library and test executable of at least TARVEL_PCH_MIN_SOURCES C++ files a
# precompiled header of the Qt and standard headers most files include: Qt Core's for
# all, Qt Widgets' for targets that link them, GoogleTest's for tests. Called once at
# the end of the top-level list file, when every area has added its files.
#
# GCC only: ccache then caches the header's compile like any other (it needs the
# sloppiness the compiler launcher sets, and -fpch-preprocess), so a fresh build folder
# or a clone elsewhere still hits the cache. Clang's PCH options name the build folder
# in a form ccache cannot rewrite, so a clang build does without.

set(TARVEL_PCH_MIN_SOURCES 10 CACHE STRING "C++ files a target needs for a precompiled header")

set(tarvel_pch_core
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QFuture> <QHash> <QList>
  <QObject> <QPointer> <QSet> <QString> <QStringList> <QUrl>
  <algorithm> <array> <functional> <memory> <optional> <utility> <variant> <vector>)
set(tarvel_pch_widgets
  <QApplication> <QLabel> <QPainter> <QPushButton> <QTextDocument> <QTimer> <QVBoxLayout>
  <QWidget>)
set(tarvel_pch_tests <gtest/gtest.h>)

# Sets out to TRUE when Qt6::Widgets is among libs or what they link, transitively.
function(tarvel_links_widgets out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib})
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        set(lib ${aliased})
      endif()
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported)
        get_target_property(links ${lib} LINK_LIBRARIES)
        if(links)
          list(APPEND pending ${links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(tarvel_collect_targets out directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    tarvel_collect_targets(below ${subdirectory})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tarvel_precompile_large_targets)
  if(NOT TARVEL_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  tarvel_collect_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS TARVEL_PCH_MIN_SOURCES)
      continue()
    endif()
    set(headers ${tarvel_pch_core})
    get_target_property(links ${target} LINK_LIBRARIES)
    tarvel_links_widgets(widgets ${links})
    if(widgets)
      list(APPEND headers ${tarvel_pch_widgets})
    endif()
    if(target MATCHES "^Test")
      list(APPEND headers ${tarvel_pch_tests})
    endif()
    # The targets hold C++ files only.
    target_precompile_headers(${target} PRIVATE ${headers})
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endforeach()
endfunction()
