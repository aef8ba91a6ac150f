#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// One image written in a page, read from the page bytes at an offset: the Markdown
// inline form, the Markdown reference form or an HTML <img> tag. The setters rewrite
// one property and give the whole new page, changing only that property's bytes, or
// nothing when the page needs no change; they take an image parsed from those bytes
// and give nothing for the reference form.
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
        // The width attribute's text: "75%", "480"; none for fit.
        static std::optional<QString> text(const Width &width);
        friend bool operator==(const Width &, const Width &) = default;
    };

    // One attribute of an img tag.
    struct Attribute
    {
        QString name;                       // ASCII letters lower-cased
        ByteRange range;                    // from the previous attribute's end (or "<img") to this one's end
        std::optional<ByteRange> valueRange; // quotes included; none without "="
        std::optional<char> quote;          // none for unquoted values and attributes without value
        QString value;                      // references decoded
        friend bool operator==(const Attribute &, const Attribute &) = default;
    };

    Form form = Form::markdown;
    ByteRange range;                // the whole image text
    QString alt;                    // decoded
    QString source;                 // decoded; empty for the reference form
    ByteRange destinationRange;     // inline form: the destination as written, brackets included
    std::optional<QString> title;   // decoded
    Width width;
    ByteRange altRange;             // Markdown forms: between "[" and "]", undecoded
    std::optional<ByteRange> titleRange; // inline form: the title with its delimiters
    QList<Attribute> attributes;    // HTML form: every attribute, in tag order
    qsizetype attributesEnd = 0;    // HTML form: after the last attribute, before blanks and ">"

    bool isEditable() const { return form != Form::reference; }

    // Skips spaces and tabs, then reads the HTML form at "<" or a Markdown form at "!".
    static std::optional<ImageMarkdown> parse(const QByteArray &bytes, qsizetype offset);
    static std::optional<ImageMarkdown> parseMarkdownForm(const QByteArray &bytes, qsizetype offset);
    static std::optional<ImageMarkdown> parseHTMLForm(const QByteArray &bytes, qsizetype offset);
    // Character references: six names (amp, quot, lt, gt, apos, nbsp) and numeric ones.
    static QString decodeEntities(const QString &text);

    // The image in the inline form (no width) and as an img tag with that width.
    static QString markdownText(const ImageMarkdown &image);
    static QString htmlText(const ImageMarkdown &image, const Width &width);

    // keepsHTML: fit on a tag removes its width instead of going back to Markdown.
    static std::optional<QByteArray> setWidth(const ImageMarkdown &image, const Width &width, bool keepsHTML,
                                              const QByteArray &bytes);
    static std::optional<QByteArray> setAlt(const ImageMarkdown &image, const QString &alt, const QByteArray &bytes);
    // An empty title removes it.
    static std::optional<QByteArray> setTitle(const ImageMarkdown &image, const std::optional<QString> &title,
                                              const QByteArray &bytes);
    static std::optional<QByteArray> replacingSource(const ImageMarkdown &image, const QString &source,
                                                     const QByteArray &bytes);
    // HTML form: sets, adds (after the first attribute named in `after` that the tag
    // has, else at the end) or, with no value, removes the first attribute of the name.
    static std::optional<QByteArray> setAttribute(const ImageMarkdown &image, const QString &name,
                                                  const std::optional<QString> &value, const QStringList &after,
                                                  const QByteArray &bytes);

    friend bool operator==(const ImageMarkdown &, const ImageMarkdown &) = default;
};

// A destination as written between the parentheses of a Markdown link or image:
// unchanged when its parentheses balance and it holds no space, tab, "<" or ">",
// else in angle brackets with "<" and ">" escaped. So that the text reads back as
// the destination, line breaks and other control characters (never valid inside a
// destination) are percent-encoded, and a backslash that would escape the next
// character or the closing bracket is doubled.
QString linkDestinationText(const QString &destination);

} // namespace Tarvel
