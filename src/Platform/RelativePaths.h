#pragma once

#include <QString>

// Paths relative to a documentation folder, with "/" between components.
namespace Tarvel::RelativePaths {

// Everything before the last "/", or empty when there is none.
inline QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Everything after the last "/", or the whole path when there is none.
inline QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// folder and name joined with one "/"; an empty folder (the documentation root, as
// a relative path) gives the name, an empty name the folder.
inline QString joined(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace Tarvel::RelativePaths
