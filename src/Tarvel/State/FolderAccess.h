#pragma once

#include <QString>

namespace Tarvel {

// Access to a documentation folder the user chose. Every start that returned true
// must be balanced by exactly one stop on the same folder; that is the callers' duty.
class FolderAccess
{
public:
    virtual ~FolderAccess() = default;
    virtual bool startAccess(const QString &folderPath) = 0;
    virtual void stopAccess(const QString &folderPath) = 0;
};

// Linux has no sandbox scopes: access is always there, so a start succeeds and a
// stop has nothing to release. Holds no state.
class SecurityScopedFolderAccess final : public FolderAccess
{
public:
    bool startAccess(const QString &folderPath) override;
    void stopAccess(const QString &folderPath) override;
};

} // namespace Tarvel
