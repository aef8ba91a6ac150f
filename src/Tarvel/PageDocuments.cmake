# Page documents: editing, saving, disk changes, the document store and the page writer.
list(APPEND TARVEL_APP_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CoordinatedPageWriter.h ${CMAKE_CURRENT_LIST_DIR}/CoordinatedPageWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FutureSupport_p.h
  ${CMAKE_CURRENT_LIST_DIR}/PageDocument.h ${CMAKE_CURRENT_LIST_DIR}/PageDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentDiskChanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentState.h ${CMAKE_CURRENT_LIST_DIR}/PageDocumentState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDocumentStore.h ${CMAKE_CURRENT_LIST_DIR}/PageDocumentStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageWriting.h
  ${CMAKE_CURRENT_LIST_DIR}/SaveFailure.h ${CMAKE_CURRENT_LIST_DIR}/SaveResults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteResult.h)
list(APPEND TARVEL_APP_MODEL_LIBS Tarvel::Workspace Tarvel::Platform Qt6::Core)
