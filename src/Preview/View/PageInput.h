#pragma once

#include "Preview/Clipboard/AttachmentContext.h"
#include "Preview/Clipboard/AttachmentReceiver.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Session/EditOutcome.h"
#include "Preview/Tables/SpreadsheetData.h"

#include <QBrush>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

class QMimeData;

namespace Tarvel {

class PageAttachment;
class PageTextView;
class QuickLookWindow;

// The page's input rules that act on attachments and the clipboard, before the
// edit cycle's own rules: deletions that select a medium or table first, typing on a
// selected medium, copy, cut and paste. Every change ends in an outcome run by the
// view (so it passes the one checking path) or a refusal that beeps.
class PageInput
{
public:
    using Run = std::function<bool(const EditOutcome &)>;
    PageInput(PageTextView *view, Run run);
    ~PageInput();

    void setAttachmentContext(std::optional<AttachmentContext> context) { m_context = std::move(context); }
    const std::optional<AttachmentContext> &attachmentContext() const { return m_context; }
    // Not owned; without one, pasted files are refused.
    void setAttachmentAdder(AttachmentReceiver *adder) { m_adder = adder; }
    AttachmentReceiver *attachmentAdder() const { return m_adder; }

    // Backspace (backward) or Delete; false when the edit cycle's rules decide.
    bool deleteKey(bool backward);
    // Text typed over the selection; false when the edit cycle's rules decide.
    bool typeOverSelection(const QString &text);

    // What copy puts on the clipboard for the selection; null when nothing is selected.
    QMimeData *copySelection() const;
    void cut();
    void paste(const QMimeData *source);
    bool canPaste(const QMimeData *source) const;

    // Deletes an image, file chip or diagram standing at index.
    void removeAttachment(qsizetype index, bool caretAtIndex);
    // Shows or hides the preview of the selected medium; beeps when it has no file.
    void toggleQuickLook();
    QuickLookWindow *quickLookWindow() const;
    // The file to preview for the selection, if any.
    std::optional<QUrl> quickLookURL() const;

    // After a selection change: while a medium or a whole table is the selection the
    // text highlight is hidden; afterwards its brushes come back as they were.
    void updateMediaSelection();
    bool highlightHidden() const { return m_savedHighlight.has_value(); }

    // Where a block goes for the caret: after the block that holds it.
    std::optional<qsizetype> blockInsertionOffset() const;

    // The files of a paste, else its picture data when it holds no text.
    static QList<AttachmentSource> attachmentSources(const QMimeData &source);

    // The source text of the attachment at index, for copying.
    std::optional<QString> attachmentSourceText(qsizetype index) const;

private:
    std::shared_ptr<PageAttachment> attachmentAt(qsizetype index) const;
    std::shared_ptr<PageAttachment> selectedMedia() const;
    std::shared_ptr<PageAttachment> selectedTable() const;
    void select(PageEditing::CharacterRange range);
    bool commit(const ListEditing::Edit &edit);
    bool typeBesideAttachment(const QString &text);
    // Two media across one line break become one row; Return between two media of a
    // row splits it. True when handled (beeping where refused).
    bool joinMediaAcrossBreak(qsizetype caret, bool backward);
    bool splitImageRow(qsizetype caret);
    void relayoutMediaAround(qsizetype index);
    QString linkMarkdown(const QString &title, const QString &destination) const;
    bool pasteInline(const QString &markdown);
    bool pasteMedia(const QMimeData *source);
    bool pasteMarkdown(const QMimeData *source);
    bool pasteAttachments(const QMimeData *source);
    // Rows of cells pasted into page text: a new table after the caret's block.
    bool pasteSpreadsheet(const SpreadsheetData::Rows &rows);

    PageTextView *m_view;
    Run m_run;
    std::optional<AttachmentContext> m_context;
    AttachmentReceiver *m_adder = nullptr;
    QPointer<QuickLookWindow> m_quickLook;
    std::optional<std::array<QBrush, 3>> m_savedHighlight; // active, inactive, disabled
};

} // namespace Tarvel
