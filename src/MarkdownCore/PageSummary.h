#pragma once

#include <QList>
#include <QString>

#include <ostream>

namespace Tarvel {

// Word count and headings of a page, from its text alone (front matter skipped).
struct PageSummary
{
    struct Heading
    {
        qint64 level = 1;
        QString title; // plain text, white space collapsed; may be empty
        friend bool operator==(const Heading &, const Heading &) = default;
        friend void PrintTo(const Heading &heading, std::ostream *out)
        {
            *out << heading.level << " \"" << heading.title.toStdString() << '"';
        }
    };

    qint64 wordCount = 0; // words of headings, paragraphs and table cells
    QList<Heading> headings; // in document order

    PageSummary() = default;
    explicit PageSummary(const QString &text);

    friend bool operator==(const PageSummary &, const PageSummary &) = default;
};

} // namespace Tarvel
