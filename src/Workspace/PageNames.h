#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel::PageNames {

// "Don’t Panic!" -> "dont-panic": lower-cased letters and digits of any script,
// runs of anything else as one "-", apostrophes dropped. Absent when the title has
// no letter or digit. Never holds ".", "/" or "--", never starts or ends with "-".
std::optional<QString> fileStem(const QString &title);

// stem[.extension], else stem-2, stem-3, ...: the first name not among `names`,
// compared without regard to letter case.
QString freeFileName(const QString &stem, const std::optional<QString> &extension,
                     const QStringList &names);

// N when the name without its extension is stem + "-" + N (stem compared without
// regard to case, N a whole 64-bit decimal with an optional sign).
std::optional<qint64> numberSuffix(const QString &name, const QString &stem);

// The title, or title + " " + number.
QString numberedTitle(const QString &title, std::optional<qint64> number);

// A name the user gave for one file or folder: not empty, and without "/", NUL or
// "..", so that it names an entry of the folder it is put in and nothing else.
bool isSingleName(const QString &name);

// A "/"-joined path relative to the documentation root that stays inside it by its
// letters: no leading "/", no empty, "." or ".." component, no NUL ("" is the root).
bool isDocumentationPath(const QString &path);

} // namespace Tarvel::PageNames
