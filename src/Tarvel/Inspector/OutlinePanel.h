#pragma once

#include "MarkdownCore/PageOutline.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Tarvel {

class OpenFolder;
class OutlineCollapse;
class WindowPresentation;

// What the outline list of a window shows and does: the selected page's published
// outline, its collapsed headings, the heading at the top of the visible page and the
// window's jump for that page; and the list's requests: jump to a heading, collapse or
// expand, and move sections through the page's document (one undo step each). Each
// request carries the inputs the list was drawn from. Main thread only.
class OutlinePanel final : public QObject
{
    Q_OBJECT

public:
    struct Inputs
    {
        std::optional<QString> page; // the selection when the inputs were taken
        PageOutline outline;
        QSet<QString> collapsed;
        std::optional<qsizetype> current;
        qint64 filterRequest = 0;
        std::optional<WindowNavigation::JumpRequest> jump; // only for the selected page
        bool canMoveSections = false;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    OutlinePanel(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                 OutlineCollapse &collapse, QObject *parent = nullptr);
    ~OutlinePanel() override;

    Inputs inputs() const;
    // The selected page's file; none without a selection, for a section without a
    // page of its own and for a page not in the tree.
    std::optional<QUrl> pageURL() const;
    // A page with a file is selected, in visual mode and not read-only.
    bool allowsSectionMoves() const;

    void jumpToEntry(const Inputs &drawn, qsizetype index);
    void toggleCollapse(const Inputs &drawn, qsizetype index, bool allAtLevel);
    // target none: the end of the page.
    void moveSection(const Inputs &drawn, qsizetype moved, std::optional<qsizetype> target);
    void stepSection(const Inputs &drawn, qsizetype index, int direction);

    // Sounds the alert of a section move that is not possible.
    std::function<void()> beep;

Q_SIGNALS:
    // Any of the inputs may have changed.
    void inputsChanged();

private:
    using SectionEdit = std::function<std::optional<PageDocument::Replacement>(const QByteArray &)>;
    void applySectionEdit(SectionEdit edit);

    OpenFolder &m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    OutlineCollapse &m_collapse;
};

} // namespace Tarvel
