#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

namespace Tarvel {

// Link reference definitions parsed once and lent to later parses of other texts
// (MarkdownTree::parse). A parse given them resolves reference links exactly as if
// the definitions' text followed its own after a blank line: the parsed text's own
// definitions win, then the first of the lent ones with the label. Only the
// definitions whose label the text could name are handed to each parse.
class MarkdownReferences
{
public:
    MarkdownReferences() = default;
    // definitions: Markdown text that holds only link reference definitions.
    explicit MarkdownReferences(QByteArrayView definitions);

    bool isEmpty() const { return m_definitions.isEmpty(); }
    qsizetype size() const { return m_definitions.size(); }
    // Every definition the text held, a label's later ones too (MarkdownTree::definitionsRead).
    qsizetype definitionsRead() const { return m_definitionsRead; }

    // Indexes (ascending, in the order written) of the definitions whose label a
    // reference in text could match; a superset, never missing one.
    QList<qsizetype> candidates(QByteArrayView text) const;

private:
    friend class MarkdownTree;
    struct Definition
    {
        QByteArray label; // as the library normalises it: case folded, blanks collapsed
        QByteArray url;
        QByteArray title;
        QList<QByteArray> words; // runs of ASCII letters and digits of the label
    };
    // Adds the candidates for text to the reference map of a fresh library parser.
    void lendTo(void *parser, QByteArrayView text) const;

    QList<Definition> m_definitions; // the first of each label, in the order written
    QHash<QByteArray, QList<qsizetype>> m_byFirstWord;
    QList<qsizetype> m_unindexed; // labels outside ASCII or without words: always lent
    qsizetype m_definitionsRead = 0;
};

} // namespace Tarvel
