#pragma once

#include "Platform/DiagramNotation.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace Tarvel {

class PagePicker;

// The strip under a diagram file's picture: tabs for its pages (a plain row when they
// fit, else a scrolling row between chevrons and a "3 of 12" button that opens the
// page picker) and, at the trailing end, the link to the outside editor of its
// notation. Every length follows the page zoom. Main thread only.
class DiagramFileFooter : public QWidget
{
    Q_OBJECT
public:
    // The scroll state of the tab row, in points: how far it is scrolled, its natural
    // width, the width of the window it is seen through, and each tab's frame in the
    // row. Survives new pages and reloads of the same picture.
    struct Geometry
    {
        double offset = 0;
        double content = 0;
        double visible = 0;
        QHash<int, QRectF> tabs;

        // Moves the row by a distance, never before its start or past its end.
        void scrollBy(double distance);
        // Scrolls just enough to show the tab 12 points inside the window.
        void reveal(int page);
    };

    DiagramFileFooter(DiagramNotation notation, double zoom, QWidget *parent = nullptr);

    // The file's page names (an absent name is an unnamed page) and the one on show.
    void setPages(DiagramNotation notation, const QList<std::optional<QString>> &pages, int selected);
    // The page's name, or "Page 3" for an unnamed third page.
    static QStringList displayNames(const QList<std::optional<QString>> &pages);

    std::function<void(int page)> choose;
    std::function<void()> edit;

    const Geometry &geometry() const { return m_geometry; }
    double stripHeight() const { return 24 * m_zoom; }
    bool scrollsTabs() const { return m_scrolling; }
    QToolButton *earlierButton() const { return m_earlier; }
    QToolButton *laterButton() const { return m_later; }
    QToolButton *pickerButton() const { return m_picker; }
    QToolButton *editButton() const { return m_edit; }
    QList<QAbstractButton *> tabs() const { return m_tabs; }
    // Opens the page picker under the "3 of 12" button.
    PagePicker *openPicker();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuildTabs();
    void placeParts();
    void placeRow();

    DiagramNotation m_notation;
    double m_zoom = 1;
    QStringList m_names;
    int m_selected = 0;
    Geometry m_geometry;
    bool m_scrolling = false;
    QWidget *m_window = nullptr;
    QWidget *m_row = nullptr;
    QList<QAbstractButton *> m_tabs;
    QToolButton *m_earlier = nullptr;
    QToolButton *m_later = nullptr;
    QToolButton *m_picker = nullptr;
    QToolButton *m_edit = nullptr;
    QLabel *m_siteLink = nullptr;
};

} // namespace Tarvel
