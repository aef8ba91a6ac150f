#pragma once

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/ReadableText.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Tarvel {

class MarkdownDocument;
struct MarkdownBlock;

// One page as fed to the search index.
struct PageEntry
{
    struct Heading
    {
        QString text;
        qint64 level = 2;
        QString slug;
        qint64 offset = 0; // byte offset of the heading's block in the page
        friend bool operator==(const Heading &, const Heading &) = default;
    };

    QString id;
    QString file; // relative to the folder root; its last component is also matched
    QString title;
    QString location;
    QList<Heading> headings; // level 2 and deeper, in page order
    QList<ReadableText::Block> blocks;

    static PageEntry fromDocument(QString id, QString file, QString title, QString location,
                                  const MarkdownDocument &document);
    // The same with the document's anchors, as HeadingSlugs::anchors gives them, made already.
    static PageEntry fromDocument(QString id, QString file, QString title, QString location,
                                  const MarkdownDocument &document, QList<HeadingSlugs::Anchor> anchors);
    // The same of a page's bytes and its top-level blocks as a document of them holds them.
    static PageEntry fromBlocks(QString id, QString file, QString title, QString location, const QByteArray &bytes,
                                const QList<MarkdownBlock> &topLevel, QList<HeadingSlugs::Anchor> anchors);
    // Read without a parse where ScannedBlocks reads the page.
    static PageEntry fromBytes(QString id, QString file, QString title, QString location, const QByteArray &bytes);

    friend bool operator==(const PageEntry &, const PageEntry &) = default;
};

} // namespace Tarvel
