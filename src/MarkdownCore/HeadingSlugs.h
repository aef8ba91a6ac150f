#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <ostream>

namespace Tarvel {

class MarkdownDocument;
struct MarkdownBlock;

// Anchors of a page's headings: plain text and a slug unique within the page, which
// a link's fragment names.
namespace HeadingSlugs {

struct Anchor
{
    qint64 blockID = 0;
    qint64 level = 1;
    QString text; // plain text, trimmed of tabs and space separators
    QString slug; // unique within the page

    friend bool operator==(const Anchor &, const Anchor &) = default;
    friend void PrintTo(const Anchor &anchor, std::ostream *out)
    {
        *out << '{' << anchor.blockID << ", " << anchor.level << ", \"" << anchor.text.toStdString() << "\", \""
             << anchor.slug.toStdString() << "\"}";
    }
};

// The plain text of a heading block, as its anchor holds it.
QString headingText(const MarkdownDocument &document, const MarkdownBlock &heading);
// The same of a heading block's bytes.
QString headingText(QByteArrayView heading);

// One anchor per heading block, nested headings included, in depth-first block order.
QList<Anchor> anchors(const MarkdownDocument &document);
// The same of a page's bytes and its top-level blocks as a document of them holds them.
QList<Anchor> anchors(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel);

// The slug of a text, not yet made unique: lower-cased; a space becomes "-"; "-",
// "_", letters, marks, numbers and connector punctuation stay; all else is dropped.
QString slug(const QString &text);

} // namespace HeadingSlugs
} // namespace Tarvel
