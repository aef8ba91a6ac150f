#pragma once

#include "MarkdownCore/PageOutline.h"
#include "Platform/Scheduler.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Tarvel/State/EditorMode.h"
#include "Preview/Tables/ExpandedTableModel.h"
#include "Tarvel/Window/PageOperationsFooter.h"
#include "Tarvel/Window/ToolbarForm.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Tarvel {

struct WindowState;

// How one documentation window presents its folder and page. Observed properties
// notify through their own signal only when assigned a different value; in-place
// changes (read-only pages, request counters) always notify. Plain fields notify
// nobody. Widths are in points. Main thread only.
class WindowPresentation final : public QObject
{
    Q_OBJECT

public:
    enum class ColumnVisibility { all, detailOnly };
    enum class Palette { search, quickOpen };
    enum class InspectorTab { outline, info };
    enum class Panel { sidebar, pageInfo };

    struct FocusSnapshot
    {
        ColumnVisibility columnVisibility = ColumnVisibility::all;
        bool isPageInfoShown = false;
        friend bool operator==(const FocusSnapshot &, const FocusSnapshot &) = default;
    };

    struct NewSectionRequest
    {
        QUuid id = QUuid::createUuid();
        std::optional<QString> parent; // folder relative to the root; none at the top level
        QString location;              // the place's name for the sheet's title
        friend bool operator==(const NewSectionRequest &, const NewSectionRequest &) = default;
    };

    struct PageRequest
    {
        enum class Kind {
            rename, move, duplicate, trash, newChild, newChildSection,
            moveUp, moveDown, sectionPage, homePage, unusedAttachments
        };
        QUuid id = QUuid::createUuid();
        Kind kind = Kind::rename;
        QString page;
        friend bool operator==(const PageRequest &, const PageRequest &) = default;
    };

    // Twelve steps from 0.5 to 3.0; 1.0 is actual size.
    static const QList<double> &zoomSteps();

    // `scheduler` runs the width settling; it must outlive the presentation.
    explicit WindowPresentation(Scheduler &scheduler = Scheduler::mainThread(), QObject *parent = nullptr);
    ~WindowPresentation() override;

    // Observed state.
    EditorMode mode() const { return m_mode; }
    bool isSideBySide() const { return m_isSideBySide; }
    double splitFraction() const { return m_splitFraction; }
    bool isPageInfoShown() const { return m_isPageInfoShown; }
    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    bool isSidebarShown() const { return m_columnVisibility != ColumnVisibility::detailOnly; }
    double inspectorIdealWidth() const { return m_inspectorIdealWidth; }
    ToolbarForm toolbarForm() const { return m_toolbarForm; }
    bool hasSideBySideRoom() const { return m_hasSideBySideRoom; }
    double zoom() const { return m_zoom; }
    std::optional<qint64> currentSourceOffset() const { return m_currentSourceOffset; }
    bool isToolbarShown() const { return m_isToolbarShown; }
    bool isFocusMode() const { return m_isFocusMode; }
    InspectorTab inspectorTab() const { return m_inspectorTab; }
    bool isOutlinePopoverShown() const { return m_isOutlinePopoverShown; }
    qint64 outlineFilterRequest() const { return m_outlineFilterRequest; }
    const PageOutline &outline() const { return m_outline; }
    const std::optional<QString> &outlinePage() const { return m_outlinePage; }
    std::optional<qint64> currentTable() const { return m_currentTable; }
    std::optional<qint64> expandedTable() const { return m_expandedTable; }
    const std::shared_ptr<ExpandedTableModel> &expandedTableModel() const { return m_expandedTableModel; }
    const QString &expandedTableTitle() const { return m_expandedTableTitle; }
    const QSet<QString> &readOnlyPages() const { return m_readOnlyPages; }
    const PageEditing::Context &visualEditing() const { return m_visualEditing; }
    const std::optional<NewSectionRequest> &newSectionRequest() const { return m_newSectionRequest; }
    const std::optional<PageRequest> &pageRequest() const { return m_pageRequest; }
    std::optional<Palette> palette() const { return m_palette; }
    qint64 filterFocusRequest() const { return m_filterFocusRequest; }
    const std::optional<QString> &folderUnavailable() const { return m_folderUnavailable; }
    const std::optional<PageOperations::Footer> &footer() const { return m_footer; }

    // Plain fields: written freely, observed by nobody.
    double windowWidth = 1440;
    double sidebarWidth = 256;
    std::optional<double> pageInfoWidth;
    ToolbarContent toolbarContent;
    std::optional<qint64> topSourceOffset; // written on every scroll step
    std::optional<FocusSnapshot> focusSnapshot;
    std::optional<FocusSnapshot> expandSnapshot;
    std::function<void(qint64 ordinal)> requestTableWindow;
    // The toolbar's width need per form; the toolbar installs its measured version.
    std::function<double(ToolbarForm, const ToolbarContent &)> toolbarWidthNeed;

    // Plain setters: store, notify only on change.
    void setMode(EditorMode mode);
    void setIsSideBySide(bool value);
    void setSplitFraction(double value); // clamped to [0.3, 0.7]
    void setZoom(double value);           // no limit
    void setCurrentSourceOffset(std::optional<qint64> offset);
    void setIsToolbarShown(bool value);
    void setInspectorTab(InspectorTab tab);
    void setCurrentTable(std::optional<qint64> ordinal);
    void setExpandedTableModel(std::shared_ptr<ExpandedTableModel> model); // by identity
    void setExpandedTableTitle(const QString &title);
    void setVisualEditing(const PageEditing::Context &context);
    void setPageRequest(const std::optional<PageRequest> &request);
    void setNewSectionRequest(const std::optional<NewSectionRequest> &request);
    void setPalette(std::optional<Palette> palette);
    void setFooter(const std::optional<PageOperations::Footer> &footer);
    void setFilterFocusRequest(qint64 value);
    void setFolderUnavailable(const std::optional<QString> &message);

    void zoomIn();
    void zoomOut();
    void actualSize();
    bool canZoomIn() const { return m_zoom < 3.0; }
    bool canZoomOut() const { return m_zoom > 0.5; }
    bool canActualSize() const { return m_zoom != 1.0; }

    bool isSideBySideAvailable() const;
    QString sideBySideHelp() const;
    bool isVisualEditable(const std::optional<QString> &pageID) const;
    void setReadOnly(bool readOnly, const QString &pageID); // always notifies
    void removeReadOnlyPagesNotIn(const std::function<bool(const QString &)> &isPage);
    void publishOutline(const PageOutline &outline, const std::optional<QString> &pageID);
    QList<PageOutline::Entry> outlineForPage(const std::optional<QString> &pageID) const;
    // Called by a page view after writing `topSourceOffset`, with the value it replaced.
    void syncCurrentSourceOffset(std::optional<qint64> previous);
    // Opens the palette, or closes it when it is the one open.
    void togglePalette(Palette palette);
    void raiseFilterFocusRequest();

    // Column layout. While focus mode or an expanded table owns the side columns, the
    // guarded setters and settled widths change nothing.
    void setColumnVisibility(ColumnVisibility visibility);
    void setPageInfoShown(bool shown);
    void assignColumnVisibility(ColumnVisibility visibility);
    void assignPageInfoShown(bool shown);
    void toggleOutline();
    // The focus-mode outline popup, as it opens and closes.
    void setOutlinePopoverShown(bool shown) { assignIsOutlinePopoverShown(shown); }
    void togglePageInfo();
    void filterOutline();
    void enterFocusMode();
    void exitFocusMode();
    void expandTable(qint64 ordinal);
    void closeExpandedTable();
    void updateLayout();
    double pageAreaWidth() const;
    // A measured width takes effect 0.3 s after the last report for its column.
    void settle(Panel panel, double width);
    void applySettledWidth(Panel panel, double width);
    void restore(const WindowState &state);
    struct SavedLayout
    {
        bool sidebarShown = true;
        bool inspectorShown = false;
        friend bool operator==(const SavedLayout &, const SavedLayout &) = default;
    };
    SavedLayout savedLayout() const;

    // The View and Navigate menus' commands on the side columns.
    void toggleSidebar();           // "Show Sidebar" / "Hide Sidebar"
    void filterPages();             // shows the sidebar and asks its filter field for focus
    void toggleFocusMode();         // "Enter Focus Mode" / "Exit Focus Mode"
    void toggleExpandedTable();     // "Expand Table" / "Done": the table at the caret
    void openTableInNewWindow();    // the expanded table, else the one at the caret

    static constexpr qint64 settleDelayMilliseconds = 300;

Q_SIGNALS:
    void modeChanged();
    void isSideBySideChanged();
    void splitFractionChanged();
    void isPageInfoShownChanged();
    void columnVisibilityChanged();
    void inspectorIdealWidthChanged();
    void toolbarFormChanged();
    void hasSideBySideRoomChanged();
    void zoomChanged();
    void currentSourceOffsetChanged();
    void isToolbarShownChanged();
    void isFocusModeChanged();
    void inspectorTabChanged();
    void isOutlinePopoverShownChanged();
    void outlineFilterRequestChanged();
    void outlineChanged();
    void outlinePageChanged();
    void currentTableChanged();
    void expandedTableChanged();
    void expandedTableModelChanged();
    void expandedTableTitleChanged();
    void readOnlyPagesChanged();
    void visualEditingChanged();
    void newSectionRequestChanged();
    void pageRequestChanged();
    void paletteChanged();
    void filterFocusRequestChanged();
    void folderUnavailableChanged();
    void footerChanged();

private:
    template<typename T>
    void assign(T &field, const T &value, void (WindowPresentation::*signal)());
    bool columnsOwnedElsewhere() const { return m_isFocusMode || m_expandedTable.has_value(); }
    void assignIsFocusMode(bool value);
    void assignIsOutlinePopoverShown(bool value);
    void assignExpandedTable(std::optional<qint64> ordinal);
    void applySnapshot(const FocusSnapshot &snapshot);
    double widthNeed(ToolbarForm form) const;

    Scheduler &m_scheduler;
    std::map<Panel, ScheduledTimer> m_settling;

    EditorMode m_mode = EditorMode::visual;
    bool m_isSideBySide = false;
    double m_splitFraction = 0.5;
    bool m_isPageInfoShown = false;
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    double m_inspectorIdealWidth = 280;
    ToolbarForm m_toolbarForm = ToolbarForm::labeled;
    bool m_hasSideBySideRoom = true;
    double m_zoom = 1.0;
    std::optional<qint64> m_currentSourceOffset;
    bool m_isToolbarShown = true;
    bool m_isFocusMode = false;
    InspectorTab m_inspectorTab = InspectorTab::outline;
    bool m_isOutlinePopoverShown = false;
    qint64 m_outlineFilterRequest = 0;
    PageOutline m_outline;
    std::optional<QString> m_outlinePage;
    std::optional<qint64> m_currentTable;
    std::optional<qint64> m_expandedTable;
    std::shared_ptr<ExpandedTableModel> m_expandedTableModel;
    QString m_expandedTableTitle;
    QSet<QString> m_readOnlyPages;
    PageEditing::Context m_visualEditing;
    std::optional<NewSectionRequest> m_newSectionRequest;
    std::optional<PageRequest> m_pageRequest;
    std::optional<Palette> m_palette;
    qint64 m_filterFocusRequest = 0;
    std::optional<QString> m_folderUnavailable;
    std::optional<PageOperations::Footer> m_footer;
};

} // namespace Tarvel
