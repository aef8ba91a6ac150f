#pragma once

#include <QString>

class QObject;

namespace Tarvel {

// Shows a file selected in the desktop's file manager through the
// org.freedesktop.FileManager1 service; when the service does not answer, opens the
// file's folder instead. Returns at once; `context` bounds the reply's handling.
void showInFileManager(const QString &filePath, QObject *context);

} // namespace Tarvel
