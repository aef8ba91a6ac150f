#pragma once

#include "Platform/FileSystem.h"
#include "Platform/SerialExecutor.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

namespace Tarvel {

// Creates new page files and section folders without ever replacing what exists:
// the name is chosen from a fresh listing at every attempt and the write (or the
// folder creation) refuses an existing name, so a writer racing for the same name
// makes the next attempt take the next free name; at most 50 attempts. Runs its
// work on its own thread; make one per creation.
class PageCreator
{
public:
    static constexpr int maxAttempts = 50;

    struct Failure
    {
        QString reason; // localised: "no free file name" / "no free folder name" / a refused name
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    struct CreatedPage
    {
        QUrl url;
        QByteArray bytes;
        friend bool operator==(const CreatedPage &, const CreatedPage &) = default;
    };

    template<typename T>
    using Result = std::variant<T, FileError, Failure>;

    // File name chosen -> the page's bytes for that name.
    using Content = std::function<QByteArray(const QString &fileName)>;

    PageCreator() : m_executor(QStringLiteral("PageCreator")) {}

    // Creates the folder (and parents) first, then "<free name>.md". A stem that is
    // not a single name (PageNames::isSingleName) is refused before anything is made.
    QFuture<Result<CreatedPage>> createPage(const QString &stem, const QUrl &folder, Content content);
    QFuture<Result<QUrl>> createFile(const QString &stem, const QUrl &folder, const QByteArray &bytes);
    // A new folder in parent (which must exist) named from the title, holding
    // "README.md" with "# " + the (numbered) title + ending.
    QFuture<Result<QUrl>> createSection(const QString &title, const QUrl &parent, const QString &ending);

    // The same operations on the caller's thread.
    static Result<CreatedPage> createPageNow(const QString &stem, const QUrl &folder, const Content &content);
    static Result<QUrl> createSectionNow(const QString &title, const QUrl &parent, const QString &ending);

private:
    SerialExecutor m_executor;
};

} // namespace Tarvel
