#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel {

// One image written in a page, read from the page bytes at an offset: the Markdown
// inline form, the Markdown reference form or an HTML <img> tag. Reading only.
struct ImageMarkdown
{
    enum class Form { markdown, html, reference };

    struct Width
    {
        enum class Tag { percent, pixels, fit };
        Tag tag = Tag::fit;
        double value = 0;

        static Width percent(double value) { return {Tag::percent, value}; }
        static Width pixels(double value) { return {Tag::pixels, value}; }
        static Width fit() { return {}; }
        // A width attribute's text: "75%" percent, "480px" or "480" pixels, else fit.
        static Width parse(const std::optional<QString> &text);
        friend bool operator==(const Width &, const Width &) = default;
    };

    Form form = Form::markdown;
    ByteRange range;                // the whole image text
    QString alt;                    // decoded
    QString source;                 // decoded; empty for the reference form
    ByteRange destinationRange;     // inline form: the destination as written, brackets included
    std::optional<QString> title;   // decoded
    Width width;

    // Skips spaces and tabs, then reads the HTML form at "<" or a Markdown form at "!".
    static std::optional<ImageMarkdown> parse(const QByteArray &bytes, qsizetype offset);
    static std::optional<ImageMarkdown> parseMarkdownForm(const QByteArray &bytes, qsizetype offset);
    static std::optional<ImageMarkdown> parseHTMLForm(const QByteArray &bytes, qsizetype offset);
    // Character references: six names (amp, quot, lt, gt, apos, nbsp) and numeric ones.
    static QString decodeEntities(const QString &text);

    friend bool operator==(const ImageMarkdown &, const ImageMarkdown &) = default;
};

// A destination as written between the parentheses of a Markdown link or image:
// unchanged when its parentheses balance and it holds no space, tab, "<" or ">",
// else in angle brackets with "<" and ">" escaped. Line breaks and other control
// characters (never valid inside a destination) are percent-encoded.
QString linkDestinationText(const QString &destination);

} // namespace Tarvel
