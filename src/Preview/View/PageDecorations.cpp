#include "Preview/View/PageDecorations.h"

#include <algorithm>
#include <functional>

#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/TextFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace Tarvel {

namespace A = PageAttribute;

namespace {

// Visits the block's laid-out lines, placed in document coordinates. Through the page
// layout a block far from the view is measured on a scratch layout, so that measuring
// keeps no layout of its own for it.
void visitLines(const QTextDocument &document, const QTextBlock &block,
                const std::function<void(const QTextLayout &)> &visit)
{
    if (const auto *pageLayout = qobject_cast<const PageLayout *>(document.documentLayout())) {
        pageLayout->visitLines(block, visit);
        return;
    }
    if (!block.isValid())
        return;
    document.documentLayout()->blockBoundingRect(block); // lays the block out
    if (const QTextLayout *layout = block.layout())
        visit(*layout);
}

// The x of a character in its laid-out line, in document coordinates.
std::optional<QPointF> characterPoint(const QTextDocument &document, qsizetype index, double *lineHeight = nullptr)
{
    const QTextBlock block = document.findBlock(int(index));
    const int inBlock = int(index) - block.position();
    std::optional<QPointF> point;
    visitLines(document, block, [&](const QTextLayout &layout) {
        const QTextLine line = layout.lineForTextPosition(inBlock);
        if (!line.isValid())
            return;
        if (lineHeight)
            *lineHeight = line.height();
        const QPointF origin = layout.position();
        point = QPointF(origin.x() + line.cursorToX(inBlock), origin.y() + line.y() + line.ascent());
    });
    return point;
}

} // namespace

namespace {

// How far a box cut short at the end of the measured characters reaches past the top
// of the block after them: beyond its rounded corners.
constexpr double runOnRoom = 12;

// The radius of the rounded corners of callout and code boxes.
constexpr double boxCornerRadius = 6;

// The runs of a key that overlap [from, to), in text order.
template<class Visit>
void forSpansIn(const AttributedText &text, const QString &key, qsizetype from, qsizetype to, Visit visit)
{
    const auto &spans = text.spans(key);
    auto span = std::lower_bound(spans.begin(), spans.end(), from,
                                 [](const auto &run, qsizetype at) { return run.end <= at; });
    for (; span != spans.end() && span->start < to; ++span)
        visit(*span);
}

} // namespace

void PageDecorations::measure(const QTextDocument &document, const AttributedText &text)
{
    measure(document, text, 0, text.length() + 1);
}

void PageDecorations::measure(const QTextDocument &document, const AttributedText &text, qsizetype from, qsizetype to)
{
    m_boxes.clear();
    m_placeholders.clear();
    m_linkMarks.clear();
    m_lineNumbers.clear();
    const double margin = document.documentMargin();
    const double right = document.textWidth() > 0 ? document.textWidth() - margin : document.size().width() - margin;

    // Consecutive paragraphs of one decoration object make one box, from the top of
    // the first line to the bottom of the last, grown by the decoration's padding.
    forSpansIn(text, A::decoration, from, to, [&](const auto &span) {
        auto decoration = text.object<BlockDecoration>(A::decoration, span.start);
        if (!decoration)
            return;
        const QTextBlock first = document.findBlock(int(span.start));
        // A box that runs on past the characters measured ends below the first block
        // after them, its corners out of sight: what lies further is not laid out.
        const bool runsOn = span.end > to && to < text.length();
        const QTextBlock last = document.findBlock(int(runsOn ? to : std::max(span.start, span.end - 1)));
        const auto lines = [&](const QTextBlock &block) {
            std::optional<std::pair<double, double>> extent;
            visitLines(document, block, [&](const QTextLayout &lines) {
                if (lines.lineCount() == 0)
                    return;
                const double y = lines.position().y();
                const QTextLine end = lines.lineAt(lines.lineCount() - 1);
                extent = std::make_pair(y + lines.lineAt(0).y(), y + end.y() + end.height());
            });
            return extent;
        };
        const auto top = lines(first);
        const auto bottom = lines(last);
        if (!top || !bottom)
            return;
        const double padding = decoration->padding * 0.7;
        const double end = runsOn ? bottom->first + padding + runOnRoom : bottom->second + padding;
        const QRectF rect(QPointF(margin + decoration->indent, top->first - padding), QPointF(right, end));
        if (!m_boxes.isEmpty() && m_boxes.last().decoration == decoration)
            m_boxes.last().rect = m_boxes.last().rect.united(rect);
        else
            m_boxes.append({rect, decoration});
    });

    // Code lines of a block with a gutter carry their number on the first character.
    forSpansIn(text, A::codeLine, from, to, [&](const auto &span) {
        const qint64 *number = std::get_if<qint64>(&span.value);
        const auto decoration = number ? text.object<BlockDecoration>(A::decoration, span.start) : nullptr;
        if (!decoration || decoration->kind.tag != BlockDecoration::Kind::Tag::code || decoration->gutter <= 0
            || !decoration->numberFont)
            return;
        const QTextBlock block = document.findBlock(int(span.start));
        if (!block.isValid() || block.position() != span.start)
            return;
        std::optional<double> baseline;
        visitLines(document, block, [&](const QTextLayout &lines) {
            if (lines.lineCount() == 0)
                return;
            const QTextLine first = lines.lineAt(0);
            baseline = lines.position().y() + first.y() + first.ascent();
        });
        if (!baseline)
            return;
        const double end = margin + decoration->indent + decoration->gutter + 0.4 * decoration->padding;
        m_lineNumbers.append({QPointF(end, *baseline), QString::number(*number), TextFormats::font(*decoration->numberFont)});
    });

    // Placeholders stand in empty lines only.
    const auto addPlaceholders = [&](const QString &key, bool atLineStart) {
        forSpansIn(text, key, from, to, [&](const auto &span) {
            const QString *placeholder = std::get_if<QString>(&span.value);
            if (!placeholder || placeholder->isEmpty())
                return;
            const auto [start, end] = text.paragraphRange(span.start);
            const QStringView line = QStringView(text.string()).mid(start, end - start);
            if (!line.trimmed().isEmpty() && line != u"\n")
                return;
            const qsizetype at = atLineStart ? start : span.start;
            const FontDescriptor *font = text.value<FontDescriptor>(A::font, at);
            if (auto point = characterPoint(document, at))
                m_placeholders.append({*point, *placeholder, font ? TextFormats::font(*font) : QFont(), at});
        });
    };
    addPlaceholders(A::placeholder, true);
    addPlaceholders(A::notePlaceholder, false);

    forSpansIn(text, A::externalLink, from, to, [&](const auto &span) {
        if (span.end <= span.start)
            return;
        // The builder leaves room after the link's last character; the mark sits in it.
        const double *room = text.value<double>(A::kern, span.end - 1);
        double height = 0;
        if (auto point = characterPoint(document, span.end, &height)) {
            const double size = std::clamp((room ? *room : 8.0) - 3, 4.0, height * 0.45);
            m_linkMarks.append({QRectF(point->x() - size - 1.5, point->y() - height * 0.55, size, size)});
        }
    });
}

namespace {

// The area a line number paints, as paintOver draws it.
QRectF paintedArea(const PageDecorations::LineNumber &number)
{
    const QFontMetricsF metrics(number.font);
    const double width = metrics.horizontalAdvance(number.text);
    return QRectF(number.end.x() - width, number.end.y() - metrics.ascent(), width, metrics.height());
}

QRectF paintedArea(const PageDecorations::Placeholder &placeholder)
{
    const QFontMetricsF metrics(placeholder.font);
    return QRectF(placeholder.origin.x(), placeholder.origin.y() - metrics.ascent(),
                  metrics.horizontalAdvance(placeholder.text), metrics.height());
}

QRectF paintedArea(const PageDecorations::Box &box) { return box.rect; }
QRectF paintedArea(const PageDecorations::LinkMark &mark) { return mark.rect; }

bool same(const PageDecorations::Box &a, const PageDecorations::Box &b)
{
    return a.rect == b.rect && a.decoration == b.decoration;
}
bool same(const PageDecorations::Placeholder &a, const PageDecorations::Placeholder &b)
{
    return a.origin == b.origin && a.text == b.text && a.font == b.font;
}
bool same(const PageDecorations::LinkMark &a, const PageDecorations::LinkMark &b) { return a.rect == b.rect; }
bool same(const PageDecorations::LineNumber &a, const PageDecorations::LineNumber &b)
{
    return a.end == b.end && a.text == b.text && a.font == b.font;
}

// The painted areas of the items of one list that the other lacks. Both are in text
// order, so the search for each item's match goes on from the last match.
template<class Item>
void addUnmatched(const QList<Item> &items, const QList<Item> &others, QList<QRectF> &areas)
{
    qsizetype next = 0;
    for (const Item &item : items) {
        qsizetype found = next;
        while (found < others.size() && !same(item, others[found]))
            ++found;
        if (found < others.size()) {
            next = found + 1;
            continue;
        }
        // Antialiased edges and pens reach a little past the shapes.
        areas.append(paintedArea(item).adjusted(-2, -2, 2, 2));
    }
}

template<class Item>
void addChanges(const QList<Item> &before, const QList<Item> &after, QList<QRectF> &areas)
{
    addUnmatched(before, after, areas);
    addUnmatched(after, before, areas);
}

// Boxes of one decoration that only moved an edge (a line grew, the measured part
// ran on further) paint alike but for the band between the old and the new edge and
// the rounded corners beside it: only those bands change, not the whole box that a
// code block filling the viewport makes.
void addBoxChanges(const QList<PageDecorations::Box> &before, const QList<PageDecorations::Box> &after,
                   QList<QRectF> &areas)
{
    QList<PageDecorations::Box> gone;
    QList<PageDecorations::Box> come;
    qsizetype next = 0;
    for (const PageDecorations::Box &box : after) {
        qsizetype found = next;
        while (found < before.size() && before[found].decoration != box.decoration)
            ++found;
        if (found == before.size()) {
            come.append(box);
            continue;
        }
        for (qsizetype skipped = next; skipped < found; ++skipped)
            gone.append(before[skipped]);
        next = found + 1;
        const QRectF old = before[found].rect;
        const QRectF now = box.rect;
        if (old == now)
            continue;
        // Corners are rounded with a smaller radius in a box lower than two radii.
        const double lowest = 2 * boxCornerRadius;
        if (old.left() != now.left() || old.right() != now.right() || old.height() < lowest || now.height() < lowest) {
            gone.append(before[found]);
            come.append(box);
            continue;
        }
        const auto band = [&](double from, double to) {
            areas.append(QRectF(QPointF(now.left(), from), QPointF(now.right(), to)).adjusted(-2, -2, 2, 2));
        };
        if (old.top() != now.top())
            band(std::min(old.top(), now.top()), std::max(old.top(), now.top()) + boxCornerRadius);
        if (old.bottom() != now.bottom())
            band(std::min(old.bottom(), now.bottom()) - boxCornerRadius, std::max(old.bottom(), now.bottom()));
    }
    for (; next < before.size(); ++next)
        gone.append(before[next]);
    for (const auto *boxes : {&gone, &come}) {
        for (const PageDecorations::Box &box : *boxes)
            areas.append(paintedArea(box).adjusted(-2, -2, 2, 2));
    }
}

} // namespace

QList<QRectF> PageDecorations::changedAreas(const PageDecorations &before) const
{
    QList<QRectF> areas;
    addBoxChanges(before.m_boxes, m_boxes, areas);
    addChanges(before.m_placeholders, m_placeholders, areas);
    addChanges(before.m_linkMarks, m_linkMarks, areas);
    addChanges(before.m_lineNumbers, m_lineNumbers, areas);
    return areas;
}

void PageDecorations::moveFrom(double y, double by)
{
    for (Box &box : m_boxes) {
        if (box.rect.top() >= y)
            box.rect.translate(0, by);
        else if (box.rect.bottom() >= y)
            box.rect.setBottom(box.rect.bottom() + by);
    }
    for (Placeholder &placeholder : m_placeholders) {
        if (placeholder.origin.y() >= y)
            placeholder.origin.ry() += by;
    }
    for (LinkMark &mark : m_linkMarks) {
        if (mark.rect.top() >= y)
            mark.rect.translate(0, by);
    }
    for (LineNumber &number : m_lineNumbers) {
        if (number.end.y() >= y)
            number.end.ry() += by;
    }
}

DecorationTint decorationTint(const QPalette &palette, bool increasedContrast)
{
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    DecorationTint tint;
    tint.contrast = increasedContrast;
    tint.line = palette.color(QPalette::Text);
    tint.line.setAlphaF(increasedContrast ? 0.55f : 0.26f);
    tint.fillOpacity = dark ? 0.16 : 0.1;
    tint.barOpacity = dark ? 0.75 : 0.55;
    return tint;
}

QColor blendColor(const QColor &over, const QColor &under)
{
    if (!over.isValid() || !under.isValid())
        return over;
    const QColor p = over.toRgb();
    const QColor q = under.toRgb();
    const double a = p.alphaF();
    return QColor::fromRgbF(float(a * p.redF() + (1 - a) * q.redF()), float(a * p.greenF() + (1 - a) * q.greenF()),
                            float(a * p.blueF() + (1 - a) * q.blueF()), 1.0f);
}

void PageDecorations::paintBehind(QPainter &painter, const QRectF &exposed, const QPalette &palette) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const DecorationTint tint = decorationTint(palette);
    const QColor base = palette.color(QPalette::Base);
    for (const Box &box : m_boxes) {
        if (!box.rect.intersects(exposed))
            continue;
        const BlockDecoration &decoration = *box.decoration;
        switch (decoration.kind.tag) {
        case BlockDecoration::Kind::Tag::quote: {
            painter.fillRect(QRectF(box.rect.left(), box.rect.top(), 3, box.rect.height()), blendColor(tint.line, base));
            break;
        }
        case BlockDecoration::Kind::Tag::callout: {
            const bool dark = base.lightness() < 128;
            const QColor color = TextFormats::color(
                calloutColor(decoration.kind.callout, dark ? PageAppearance::dark : PageAppearance::light));
            QColor fill = color;
            fill.setAlphaF(float(tint.fillOpacity));
            QColor bar = color;
            bar.setAlphaF(float(tint.barOpacity));
            QPainterPath path;
            path.addRoundedRect(box.rect, boxCornerRadius, boxCornerRadius);
            painter.fillPath(path, blendColor(fill, base));
            painter.fillRect(QRectF(box.rect.left(), box.rect.top() + 2, 3, box.rect.height() - 4), bar);
            break;
        }
        case BlockDecoration::Kind::Tag::code: {
            QPainterPath path;
            path.addRoundedRect(box.rect, boxCornerRadius, boxCornerRadius);
            painter.fillPath(path, palette.color(QPalette::AlternateBase));
            break;
        }
        }
    }
    painter.restore();
}

void PageDecorations::paintOver(QPainter &painter, const QRectF &exposed, const QPalette &palette) const
{
    painter.save();
    painter.setPen(palette.color(QPalette::PlaceholderText));
    for (const Placeholder &placeholder : m_placeholders) {
        painter.setFont(placeholder.font);
        painter.drawText(placeholder.origin, placeholder.text);
    }
    if (!m_lineNumbers.isEmpty()) {
        painter.setPen(decorationTint(palette).line);
        for (const LineNumber &number : m_lineNumbers) {
            const QFontMetricsF metrics(number.font);
            const double width = metrics.horizontalAdvance(number.text);
            if (!exposed.intersects(QRectF(number.end.x() - width, number.end.y() - metrics.ascent(), width,
                                           metrics.height())))
                continue;
            painter.setFont(number.font);
            painter.drawText(QPointF(number.end.x() - width, number.end.y()), number.text);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette.color(QPalette::Link), 1.2);
    painter.setPen(pen);
    for (const LinkMark &mark : m_linkMarks) {
        if (!mark.rect.intersects(exposed))
            continue;
        // A small arrow up and to the right.
        const QRectF r = mark.rect;
        painter.drawLine(r.bottomLeft(), r.topRight());
        painter.drawLine(r.topRight(), QPointF(r.left() + r.width() * 0.35, r.top()));
        painter.drawLine(r.topRight(), QPointF(r.right(), r.top() + r.height() * 0.65));
    }
    painter.restore();
}

} // namespace Tarvel
