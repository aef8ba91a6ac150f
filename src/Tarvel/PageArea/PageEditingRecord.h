#pragma once

#include "Preview/Session/PageHost.h"
#include "SourceEditor/SourceEditorHost.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Tarvel {

class PageDocument;

// Carries the edits of a page's two views (the rendered page and its Markdown source)
// into its PageDocument and tells the views of changes they did not make themselves.
// Plain typing joins the document's current "Typing" undo step, so a run of typing
// undoes as one; typing that moves to the other view starts a new step. A read-only page takes no edit. Main thread only.
class PageEditingRecord final : public QObject, public PageHost, public SourceEditorHost
{
    Q_OBJECT

public:
    enum class Origin { visual, source, other };

    explicit PageEditingRecord(QObject *parent = nullptr);
    ~PageEditingRecord() override;

    // The page the views edit; none shows an empty page that takes no edit.
    void setDocument(std::shared_ptr<PageDocument> document);
    const std::shared_ptr<PageDocument> &document() const { return m_document; }
    const PageRenderSettings &renderSettings() const { return m_settings; }
    void setRenderSettings(PageRenderSettings settings) { m_settings = std::move(settings); }

    // Both hosts.
    QByteArray documentBytes() const override;
    qint64 revision() const override;

    // The rendered page's host.
    qint64 edit(const ByteRange &range, const QByteArray &bytes, const QString &actionName, bool typing) override;
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &bytes) override;

    // The source editor's host.
    qint64 replace(ByteRange range, const QByteArray &bytes) override;
    void undo() override;
    void redo() override;
    bool canUndo() const override;
    bool canRedo() const override;

    // A task check box of the rendered page was clicked: the mark inside its "[ ]"
    // (range) becomes "x", or a space when it was not one, as its own undo step.
    // Nothing on a read-only page or for a range that is not inside a box's brackets.
    // Returns whether the page changed.
    bool toggleTask(const ByteRange &range);

    // The action name of plain typing, as the undo history names it.
    static const char *typingActionName();

Q_SIGNALS:
    // The document took new bytes (a new revision); origin is the view whose edit it was, other for
    // undo, redo, reloads and changes from elsewhere.
    void changed(PageEditingRecord::Origin origin);

private:
    qint64 apply(Origin origin, const ByteRange &range, const QByteArray &bytes, const QString &actionName,
                 bool typing);

    std::shared_ptr<PageDocument> m_document;
    PageRenderSettings m_settings;
    std::optional<Origin> m_applying;
    std::optional<Origin> m_lastTyping;
    QMetaObject::Connection m_bytesChanged;
};

} // namespace Tarvel
