#pragma once

#include "Platform/AttributedText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace Tarvel {

struct BlockDecoration;

// The colours of block decorations in the palette's appearance: with more contrast
// the line is the secondary label colour and outlines are stroked, else the line is
// the tertiary label colour; tints are laid over the text background at the fill
// opacity and drawn as side bars at the bar opacity.
struct DecorationTint
{
    bool contrast = false;
    QColor line;
    double fillOpacity = 0.1;
    double barOpacity = 0.55;
};

// Dark when the palette's text background is dark.
DecorationTint decorationTint(const QPalette &palette, bool increasedContrast = false);

// over laid on under as an opaque colour; over unchanged when either is no colour.
QColor blendColor(const QColor &over, const QColor &under);

// What the page view paints around and over the laid-out text, in document
// coordinates: the boxes of callouts, quotes and code blocks, the placeholders of
// empty title and footnote lines and the marks after external links. Measured from
// the document's layout when it changes; painting only reads the result.
class PageDecorations
{
public:
    struct Box
    {
        QRectF rect;
        std::shared_ptr<BlockDecoration> decoration;
    };
    struct Placeholder
    {
        QPointF origin; // baseline start
        QString text;
        QFont font;
        qsizetype character = 0;
    };
    struct LinkMark
    {
        QRectF rect;
    };
    // The number beside a code line: its text ends at the gutter's edge, on the
    // baseline of the line's first row.
    struct LineNumber
    {
        QPointF end;
        QString text;
        QFont font;
    };

    void measure(const QTextDocument &document, const AttributedText &text);
    // Only what lies over the characters [from, to): the viewport's, so that a pass
    // lays out no further than the viewport. to is the start of the block after the
    // last one wanted; a box running on past it ends a little below that block's top.
    void measure(const QTextDocument &document, const AttributedText &text, qsizetype from, qsizetype to);
    // Where what this paints differs from what before paints, in document
    // coordinates: the painted areas of everything either holds and the other does not.
    QList<QRectF> changedAreas(const PageDecorations &before) const;
    // What lies from document y on moves down by `by` (up when negative): boxes that
    // reach past y end that much lower.
    void moveFrom(double y, double by);
    void paintBehind(QPainter &painter, const QRectF &exposed, const QPalette &palette) const;
    void paintOver(QPainter &painter, const QRectF &exposed, const QPalette &palette) const;

    const QList<Box> &boxes() const { return m_boxes; }
    const QList<Placeholder> &placeholders() const { return m_placeholders; }
    const QList<LinkMark> &linkMarks() const { return m_linkMarks; }
    const QList<LineNumber> &lineNumbers() const { return m_lineNumbers; }

private:
    QList<Box> m_boxes;
    QList<Placeholder> m_placeholders;
    QList<LinkMark> m_linkMarks;
    QList<LineNumber> m_lineNumbers;
};

} // namespace Tarvel
