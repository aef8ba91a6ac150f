/*
 * Lays out and scrolls the page tabs under a diagram, with an outside link at the right for two of
 * the notations. setPages rebuilds the tabs and records their frames in m_geometry, then
 * placeParts decides from the width left over whether the row fits or must scroll. Scrolling
 * changes only m_geometry.offset, and placeRow must follow each change to move the row and refresh
 * the chevrons. Choosing a page changes nothing here: the choose callback reports it, and the
 * owner answers with setPages.
 */
#include "Preview/View/Diagrams/DiagramFileFooter.h"

#include "Preview/View/BlockChrome.h"
#include "Preview/View/Diagrams/PagePicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Tarvel {

namespace {

// Room left beside a revealed tab, so that part of its neighbour shows that the row goes on.
constexpr double revealMargin = 12;

// One page's tab: its name on a capsule when it is the page on show.
class PageTab : public QAbstractButton
{
public:
    // Selection and zoom are fixed for the tab's life; a change of page makes new tabs in
    // rebuildTabs.
    PageTab(const QString &name, bool selected, double zoom, QWidget *parent)
        : QAbstractButton(parent), m_selected(selected), m_zoom(zoom)
    {
        setText(name);
        setFont(pixelSizedFont(font(), 11 * zoom, selected ? QFont::DemiBold : QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(false);
        // Must come after the text and font are set, because sizeHint measures both.
        resize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 14 * m_zoom)),
                     int(std::ceil(metrics.height() + 4 * m_zoom)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            const QRectF box = QRectF(rect());
            // A radius of half the height rounds the ends fully into a capsule.
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        painter.setPen(m_selected ? palette().color(QPalette::WindowText) : secondaryInk(palette()));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected;
    double m_zoom;
};

} // namespace

void DiagramFileFooter::Geometry::scrollBy(double distance)
{
    // With content 500, visible 200 and offset 250, a distance of 160 asks for 410 and stops at
    // 300. When the content is narrower than the window the upper limit is 0, so the row stays at
    // its start.
    const double next = std::min(std::max(content - visible, 0.0), std::max(offset + distance, 0.0));
    if (next != offset)
        offset = next;
}

// Does nothing for a page without a recorded frame or before placeParts has given the window a
// width. A tab already in full view leaves the offset alone.
void DiagramFileFooter::Geometry::reveal(int page)
{
    const auto found = tabs.constFind(page);
    if (found == tabs.constEnd() || visible <= 0)
        return;
    const QRectF frame = *found;
    double next = offset;
    // With visible 200, offset 100 and content 600, a tab from 450 to 520 moves the offset to 520
    // - 200 + 12 = 332, below the limit of 400. A tab starting at 50 moves it to 38.
    if (frame.left() < offset)
        next = std::max(frame.left() - revealMargin, 0.0);
    else if (frame.right() > offset + visible)
        next = std::min(std::max(content - visible, 0.0), frame.right() - visible + revealMargin);
    if (next != offset)
        offset = next;
}

DiagramFileFooter::DiagramFileFooter(DiagramNotation notation, double zoom, QWidget *parent)
    : QWidget(parent), m_notation(notation), m_zoom(zoom > 0 ? zoom : 1)
{
    // The row is a child of the window, which clips it; scrolling moves the row while the window
    // stays put.
    m_window = new QWidget(this);
    m_row = new QWidget(m_window);
    const auto chevron = [this](const QString &text, const QString &label) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setText(text);
        button->setAccessibleName(label);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(pixelSizedFont(font(), 10 * m_zoom, QFont::DemiBold));
        return button;
    };
    m_earlier = chevron(QStringLiteral("‹"), tr("Earlier Pages"));
    m_later = chevron(QStringLiteral("›"), tr("Later Pages"));
    connect(m_earlier, &QToolButton::clicked, this, [this] {
        // Four fifths of the window, so that a fifth of the tabs seen before stays in sight: 160
        // points for a window of 200.
        m_geometry.scrollBy(-0.8 * m_geometry.visible);
        placeRow();
    });
    connect(m_later, &QToolButton::clicked, this, [this] {
        m_geometry.scrollBy(0.8 * m_geometry.visible);
        placeRow();
    });
    m_picker = new QToolButton(this);
    m_picker->setAutoRaise(true);
    m_picker->setFocusPolicy(Qt::NoFocus);
    m_picker->setToolTip(tr("All Pages"));
    m_picker->setAccessibleName(tr("All Pages"));
    m_picker->setFont(pixelSizedFont(font(), 11 * m_zoom, QFont::DemiBold));
    connect(m_picker, &QToolButton::clicked, this, [this] { openPicker(); });
    m_edit = new QToolButton(this);
    m_edit->setAutoRaise(true);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setFocusPolicy(Qt::NoFocus);
    m_edit->setFont(pixelSizedFont(font(), 11 * m_zoom, QFont::Normal));
    m_edit->setText(tr("Edit in %1").arg(QStringLiteral("diagrams.net")));
    m_edit->setAccessibleDescription(tr("Opens a copy of this diagram on %1").arg(QStringLiteral("diagrams.net")));
    connect(m_edit, &QToolButton::clicked, this, [this] {
        // The owner may leave the callback unset; the click then does nothing.
        if (edit)
            edit();
    });
    m_siteLink = new QLabel(this);
    m_siteLink->setTextFormat(Qt::RichText);
    m_siteLink->setOpenExternalLinks(true);
    m_siteLink->setFont(pixelSizedFont(font(), 11 * m_zoom, QFont::Normal));
    m_siteLink->setText(QStringLiteral("<a href=\"https://bpmn.io/\">bpmn.io</a>"));
    // Starts with no pages, which hides the tabs, chevrons and picker until the owner gives real
    // names.
    setPages(notation, {}, 0);
}

QStringList DiagramFileFooter::displayNames(const QList<std::optional<QString>> &pages)
{
    QStringList names;
    for (qsizetype i = 0; i < pages.size(); ++i)
        names.append(pages.at(i) ? *pages.at(i) : tr("Page %1").arg(i + 1));
    return names;
}

void DiagramFileFooter::setPages(DiagramNotation notation, const QList<std::optional<QString>> &pages, int selected)
{
    // Compared before m_selected is overwritten below.
    const bool moved = selected != m_selected;
    m_notation = notation;
    m_names = displayNames(pages);
    m_selected = selected;
    m_edit->setVisible(notation == DiagramNotation::Case::drawio);
    m_siteLink->setVisible(notation == DiagramNotation::Case::bpmn);
    // The index counts from 0 and the label from 1, so index 2 of twelve pages reads “3 of 12 ▾”.
    m_picker->setText(tr("%1 of %2").arg(selected + 1).arg(m_names.size()) + QStringLiteral(" ▾"));
    // value() gives an empty string for an index out of range, as in the constructor's call with
    // no names.
    m_picker->setAccessibleDescription(m_names.value(selected));
    rebuildTabs();
    placeParts();
    // A reload with the same page keeps the place the reader has scrolled to; only a new selection
    // or a row still at its start is brought into view.
    if (moved || m_geometry.offset == 0) {
        // Once the first layout recorded the tab frames.
        QPointer<DiagramFileFooter> self(this);
        QTimer::singleShot(30, this, [self] {
            if (!self)
                return;
            // Reads the selection when the timer fires, so after several quick calls the newest
            // page is revealed.
            self->m_geometry.reveal(self->m_selected);
            self->placeRow();
        });
    }
}

void DiagramFileFooter::rebuildTabs()
{
    qDeleteAll(m_tabs);
    m_tabs.clear();
    m_geometry.tabs.clear();
    // A single page needs no tabs. The empty m_tabs also makes placeParts hide the window, the
    // chevrons and the picker.
    if (m_names.size() < 2)
        return;
    double x = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        auto *tab = new PageTab(m_names.at(i), i == m_selected, m_zoom, m_row);
        tab->setAccessibleName(tr("Page %1").arg(m_names.at(i)));
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            if (choose)
                choose(i);
        });
        tab->move(int(x), 0);
        tab->show();
        // The frame keeps the fraction of x that the widget's whole-pixel position drops, so
        // rounding does not add up along the row.
        m_geometry.tabs.insert(i, QRectF(x, 0, tab->width(), tab->height()));
        m_tabs.append(tab);
        x += tab->width() + 2 * m_zoom;
    }
    // Takes off the gap after the last tab: at zoom 1, tabs 60 and 80 wide leave x at 144 and give
    // a row of 142.
    m_row->resize(int(std::ceil(x - 2 * m_zoom)), m_tabs.first()->height());
    m_geometry.content = m_row->width();
}

// Works from the right edge inwards: the link takes its room first, and the tabs get what remains.
// Runs again on every resize and after new pages, since either can switch between the plain and
// the scrolling row.
void DiagramFileFooter::placeParts()
{
    const double z = m_zoom;
    const int h = height();
    const int inset = int(2 * z);
    QWidget *link = m_notation == DiagramNotation::Case::bpmn ? static_cast<QWidget *>(m_siteLink)
                  : m_notation == DiagramNotation::Case::drawio ? static_cast<QWidget *>(m_edit) : nullptr;
    int right = width() - inset;
    if (link) {
        link->adjustSize();
        link->move(right - link->width(), (h - link->height()) / 2);
        right -= link->width() + int(8 * z);
    }
    const bool tabs = !m_tabs.isEmpty();
    const int available = right - inset;
    m_scrolling = tabs && m_row->width() > available;
    m_window->setVisible(tabs);
    m_picker->setVisible(m_scrolling);
    m_earlier->setVisible(m_scrolling);
    m_later->setVisible(m_scrolling);
    if (!tabs)
        return;
    if (!m_scrolling) {
        m_window->setGeometry(inset, (h - m_row->height()) / 2, m_row->width(), m_row->height());
        m_geometry.visible = m_row->width();
        // A row that fits has nothing to scroll, so an offset left from a narrower width is
        // cleared.
        m_geometry.offset = 0;
        m_row->move(0, 0);
        return;
    }
    m_picker->adjustSize();
    const int chevron = int(14 * z);
    m_picker->move(right - m_picker->width(), (h - m_picker->height()) / 2);
    // At zoom 1, width 400, no link and a picker 60 wide: right is 398, windowRight 334, the later
    // chevron spans 320 to 334, and the window runs from 16 to 320.
    const int windowRight = right - m_picker->width() - int(4 * z);
    m_earlier->setGeometry(inset, (h - int(18 * z)) / 2, chevron, int(18 * z));
    m_later->setGeometry(windowRight - chevron, (h - int(18 * z)) / 2, chevron, int(18 * z));
    const int windowLeft = inset + chevron;
    m_window->setGeometry(windowLeft, (h - m_row->height()) / 2, std::max(0, windowRight - chevron - windowLeft),
                          m_row->height());
    m_geometry.visible = m_window->width();
    // A distance of 0 only applies the limits again, since the window may have grown and left the
    // offset past the new end.
    m_geometry.scrollBy(0);
    placeRow();
}

void DiagramFileFooter::placeRow()
{
    m_row->move(-int(std::lround(m_geometry.offset)), 0);
    // The slack of one point keeps a rounding remainder from leaving a chevron enabled at either
    // end.
    const bool earlier = m_scrolling && m_geometry.offset > 1;
    const bool later = m_scrolling && m_geometry.offset < std::max(m_geometry.content - m_geometry.visible, 0.0) - 1;
    // Chevrons keep their places; only their look and use change.
    m_earlier->setEnabled(earlier);
    m_later->setEnabled(later);
    m_earlier->setText(earlier ? QStringLiteral("‹") : QString());
    m_later->setText(later ? QStringLiteral("›") : QString());
}

PagePicker *DiagramFileFooter::openPicker()
{
    // The picker's callback checks this pointer, so a choice made after the footer is gone is
    // dropped.
    QPointer<DiagramFileFooter> self(this);
    auto *picker = new PagePicker(m_names, m_selected, [self](int page) {
        if (self && self->choose)
            self->choose(page);
    }, this);
    picker->adjustSize();
    // Lines up the right edges of picker and button, with the picker just below.
    QPoint at = m_picker->mapToGlobal(QPoint(m_picker->width() - picker->width(), m_picker->height()));
    if (const QScreen *screen = m_picker->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one when the picker is
        // wider than the screen; std::clamp requires ordered bounds.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - picker->width())));
    }
    picker->move(at);
    picker->show();
    return picker;
}

void DiagramFileFooter::resizeEvent(QResizeEvent *)
{
    placeParts();
}

void DiagramFileFooter::wheelEvent(QWheelEvent *event)
{
    // Sideways over overflowing tabs scrolls them; everything else scrolls the page.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool precise = !pixels.isNull();
    // Touchpads give pixels; a plain wheel gives angles, where 120 is one notch.
    const double dx = precise ? pixels.x() : angle.x() / 120.0;
    const double dy = precise ? pixels.y() : angle.y() / 120.0;
    // A tie counts as vertical. Ignoring the event lets it travel on to the parent.
    if (!m_scrolling || std::abs(dx) <= std::abs(dy)) {
        event->ignore();
        return;
    }
    // A positive delta moves the content right, which lowers the offset, hence the sign. One wheel
    // notch scrolls 8 points.
    m_geometry.scrollBy(-dx * (precise ? 1 : 8));
    placeRow();
    event->accept();
}

} // namespace Tarvel
