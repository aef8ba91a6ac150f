#pragma once

#include "Preview/Render/RenderLink.h"
#include "Preview/Render/SharedOptional.h"
#include "Preview/Render/TextContainer.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <ostream>

namespace Tarvel {

// For the text of a link written with brackets: where the rest of the link lies.
struct LinkSource
{
    qint64 index = 0; // 1-based among the bracketed links of its text container
    QString suffix;   // source text from the end of the link text to the end of the link
    // A shortcut or collapsed reference ("[label]", "[label][]"): the label as written.
    // Its text is the label, so once the written text differs the link needs the full form.
    std::optional<QString> label;

    friend bool operator==(const LinkSource &, const LinkSource &) = default;
};

// One piece of shown text with one style.
struct InlineRun
{
    struct Style
    {
        qint64 rawValue = 0;

        static constexpr qint64 strong = 1;
        static constexpr qint64 emphasis = 2;
        static constexpr qint64 code = 4;
        static constexpr qint64 strikethrough = 8;
        static constexpr qint64 underline = 16;
        static constexpr qint64 footnoteReference = 32;

        bool contains(qint64 bits) const { return (rawValue & bits) == bits; }
        Style adding(qint64 bits) const { return {rawValue | bits}; }
        friend bool operator==(const Style &, const Style &) = default;
    };

    // The optional fields are boxed, a pointer wide each: a page holds many runs.
    QString text;
    Style style;
    SharedOptional<RenderLink> link;
    SharedOptional<QString> atom; // the exact source text when the shown text differs from it
    SharedOptional<LinkSource> linkSource;
    // Shared by the runs of one text: the runs of a paragraph hold one box.
    SharedOptional<TextContainer> container;
    SharedOptional<QUrl> image; // image runs: the image file inside the folder

    InlineRun() = default;
    InlineRun(QString text, Style style, SharedOptional<RenderLink> link = {})
        : text(std::move(text)), style(style), link(std::move(link))
    {
    }

    // container and image take no part: equal runs are equal wherever they stand.
    friend bool operator==(const InlineRun &a, const InlineRun &b)
    {
        return a.text == b.text && a.style == b.style && a.link == b.link && a.atom == b.atom
            && a.linkSource == b.linkSource;
    }
};

size_t qHash(const LinkSource &source, size_t seed = 0);
size_t qHash(const InlineRun &run, size_t seed = 0);
void PrintTo(const InlineRun &run, std::ostream *out);

// Edits each container the runs share once; the runs that shared it share the edited copy.
template <typename Edit>
void editContainers(QList<InlineRun> &runs, Edit edit)
{
    SharedOptional<TextContainer> from, edited;
    for (InlineRun &run : runs) {
        if (!run.container)
            continue;
        if (!run.container.sharesBoxWith(from)) {
            from = edited = run.container;
            edit(edited.edit());
        }
        run.container = edited;
    }
}

} // namespace Tarvel

// A text and one-pointer boxes, none pointing back at the run: lists of runs grow
// and shift by moving bytes, not by copying each run.
Q_DECLARE_TYPEINFO(Tarvel::InlineRun, Q_RELOCATABLE_TYPE);
