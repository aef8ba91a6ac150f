#pragma once

#include <QString>

#include <optional>

namespace Tarvel {

// The user guide is the sample documentation folder that ships with the program.
// Help opens a copy of it in the state folder, so the user may edit and try things
// in it while the shipped folder stays untouched; a copy made earlier is kept as the
// user left it.
namespace UserGuide {

inline const QString copyFolderName = QStringLiteral("User Guide");

// The shipped guide: TARVEL_USER_GUIDE when set, else "share/tarvel/guide" beside the
// program's folder, else the source tree's sample folder. None when none exists.
std::optional<QString> shippedFolder(const QString &applicationDir);

enum class CopyResult { copied, alreadyThere, failed };

// Copies the shipped folder's regular files and folders (symbolic links and other
// special files are left out) to `destination`, which must not exist yet; an existing
// destination is left as it is. A failed copy removes what it wrote.
CopyResult makeCopy(const QString &source, const QString &destination);

} // namespace UserGuide

} // namespace Tarvel
