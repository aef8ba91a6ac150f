#pragma once

#include "Preview/Session/PageSnapshot.h"
#include "Preview/Tables/ExpandedTableModel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Tarvel {

class ExpandedTable;
class PageDocument;

// One table of one page shown large and, where allowed, edited in place: renders the
// page off the main thread after every change of it (the first at once, later ones
// 0.12 s after the last change), finds the table by its ordinal, gives it to the
// expanded table and turns the table's edits into byte-range edits of the page
// document with undo. Blank until the first render. Main thread only.
class ExpandedTablePane final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int renderDelayMilliseconds = 120;

    ExpandedTablePane(std::shared_ptr<PageDocument> document, PageRenderSettings settings, qint64 ordinal,
                      std::shared_ptr<ExpandedTableModel> model, bool editable, QWidget *parent = nullptr);
    ~ExpandedTablePane() override;

    // Follows a link clicked in a cell.
    std::function<void(const RenderLink &link)> openLink;
    // The table's title after each render ("Table" without one).
    std::function<void(const QString &title)> onTitle;
    // The identity of the table after each render, when the page has it.
    std::function<void(const QString &identity)> onIdentity;
    void setOnOpenInNewWindow(std::function<void()> open);
    // What a new render is made against (the folder's tree or links changed).
    void setRenderSettings(PageRenderSettings settings);
    // Looks the table up by identity first (after edits above it its ordinal moved).
    void setIdentity(const QString &identity) { m_identity = identity; }
    // Empty until the first render finds the table.
    const QString &identity() const { return m_identity; }

    qint64 ordinal() const { return m_ordinal; }
    const std::shared_ptr<PageDocument> &document() const { return m_document; }
    ExpandedTable *table() const { return m_table; }
    bool isRendered() const { return m_rendered; }
    // Renders the bytes now; the table with the pane's ordinal, if the page has it.
    std::optional<RenderBlock::Table> renderNow(const QByteArray &bytes) const;

Q_SIGNALS:
    // Escape with nothing open in the table.
    void closeRequested();
    // A render was applied.
    void rendered();

private:
    void scheduleRender();
    void startRender();
    void apply(const std::shared_ptr<const PageSnapshot> &snapshot, quint64 generation);
    std::optional<ExpandedTableEditing> editing() const;

    std::shared_ptr<PageDocument> m_document;
    PageRenderSettings m_settings;
    qint64 m_ordinal = 0;
    QString m_identity;
    std::shared_ptr<ExpandedTableModel> m_model;
    bool m_editable = false;
    bool m_rendered = false;
    bool m_unparseable = false;
    PageEditing::Style m_editStyle;
    quint64 m_generation = 0;
    QTimer m_renderTimer;
    ExpandedTable *m_table = nullptr;
};

} // namespace Tarvel
