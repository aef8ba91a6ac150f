#pragma once

#include "MarkdownCore/HouseStyle.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace Tarvel {

namespace InlineMarkdown {

// The markers written around strong and emphasised text.
struct Markers
{
    QString strong = QStringLiteral("**");
    QString emphasis = QStringLiteral("*");

    Markers() = default;
    Markers(QString strong, QString emphasis) : strong(std::move(strong)), emphasis(std::move(emphasis)) {}
    explicit Markers(const HouseStyle &house)
        : strong(house.strongMarker), emphasis(QString(QLatin1Char(house.emphasisMarker)))
    {
    }

    friend bool operator==(const Markers &, const Markers &) = default;
};

} // namespace InlineMarkdown

namespace PageEditing {

// The page's own Markdown habits, used wherever new Markdown is written. The default
// is the style of a view without an editing configuration.
struct Style
{
    InlineMarkdown::Markers markers;
    QString lineEnding = QStringLiteral("\n"); // "\n", "\r\n" or "\r"
    bool setextHeadings = false;               // levels 1 and 2 written with an underline
    QChar bullet = u'-';
    QChar orderedDelimiter = u'.';
    QChar fence = u'`';

    Style() = default;
    explicit Style(const HouseStyle &house)
        : markers(house), setextHeadings(house.headingStyle == HouseStyle::HeadingStyle::setext),
          bullet(QLatin1Char(house.bulletMarker)), orderedDelimiter(QLatin1Char(house.orderedDelimiter)),
          fence(QLatin1Char(house.fenceCharacter))
    {
        switch (house.lineEnding) {
        case MarkdownSource::LineEnding::lf: lineEnding = QStringLiteral("\n"); break;
        case MarkdownSource::LineEnding::crlf: lineEnding = QStringLiteral("\r\n"); break;
        case MarkdownSource::LineEnding::cr: lineEnding = QStringLiteral("\r"); break;
        }
    }

    // What separates two blocks: the line ending twice.
    QByteArray blockSeparator() const { return (lineEnding + lineEnding).toUtf8(); }

    friend bool operator==(const Style &, const Style &) = default;
};

} // namespace PageEditing

} // namespace Tarvel
