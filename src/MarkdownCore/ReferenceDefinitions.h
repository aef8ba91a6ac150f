#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QHash>
#include <QString>

namespace Tarvel {

class MarkdownDocument;

// The link reference definitions of a page's top-level definition blocks.
struct ReferenceDefinitions
{
    struct Definition
    {
        QString destination;        // backslash escapes removed
        ByteRange destinationRange; // as written, without angle brackets
        bool angled = false;
        friend bool operator==(const Definition &, const Definition &) = default;
    };

    QHash<QString, Definition> byLabel; // by normalised label; the first definition wins
    QString text; // every definition block's text, joined with "\n\n"

    static ReferenceDefinitions collect(const MarkdownDocument &document);
    // White space runs collapsed to one space, ends trimmed, lower-cased.
    static QString normalizedLabel(const QString &label);

    friend bool operator==(const ReferenceDefinitions &, const ReferenceDefinitions &) = default;
};

} // namespace Tarvel
