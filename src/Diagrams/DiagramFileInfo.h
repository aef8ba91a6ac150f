#pragma once

#include "Platform/DiagramNotation.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Tarvel {

// What is known of a diagram file before it is drawn: its page names in file order
// (absent for a page without a usable name; never an empty list) and, for drawio
// documents, the document text the outside editor opens.
struct DiagramFileInfo
{
    QList<std::optional<QString>> pages;
    std::optional<QString> mxfile;

    // bpmn reads BPMN diagrams; every other notation reads a drawio document or a
    // ".drawio.svg" picture. Never fails: malformed XML gives what was read before the
    // error, and at least one unnamed page.
    static DiagramFileInfo read(DiagramNotation notation, const QString &text);
    // The outside editor's address for a copy of the document: the title in the query,
    // the raw-DEFLATE, Base64 document in a "#R" fragment. Empty when that fails.
    static std::optional<QUrl> editorURL(const QString &mxfile, const QString &title,
                                         const QString &editorBase = QStringLiteral("https://app.diagrams.net/"));
    // Every character but ASCII letters, digits and "-_.!~*'()" as %XX of its UTF-8 bytes.
    static QString percentEncodedComponent(const QString &text);

    friend bool operator==(const DiagramFileInfo &, const DiagramFileInfo &) = default;
};

} // namespace Tarvel
