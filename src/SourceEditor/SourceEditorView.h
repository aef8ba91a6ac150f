#pragma once

#include "SourceEditor/SourceEditorConfiguration.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace Tarvel {

class CompletionSource;
class SourceEditorHost;
class SourceTextView;

// The page's Markdown source as the page area shows it: a SourceTextView kept in step
// with the host's page document. Edits go to the host as byte replacements; the host
// calls documentChanged() after any change that did not come from this view (undo,
// redo, a reload). A page that is not valid UTF-8 or holds NUL is shown under a
// banner (decided when the page is shown); it is edited byte for byte, each invalid
// byte one U+FFFD, so the bytes the user leaves alone never change. The host and the
// completion source must outlive the view.
class SourceEditorView : public QWidget
{
    Q_OBJECT

public:
    explicit SourceEditorView(SourceEditorHost *host, CompletionSource *completion = nullptr,
                              QWidget *parent = nullptr);
    ~SourceEditorView() override;

    // Shows another page: full text, caret at the start, the line holding
    // initialTopOffset (a byte offset) at the top.
    void showPage(const QString &pageKey, std::optional<qsizetype> initialTopOffset = std::nullopt);
    // Re-reads the host: new bytes of another revision are shown with the caret and
    // the scroll position kept.
    void documentChanged();
    void setConfiguration(const SourceEditorConfiguration &configuration);
    const SourceEditorConfiguration &configuration() const { return m_configuration; }

    // Scrolls the line of byteOffset to the top; with placesCaret the caret goes
    // there too and the text takes the focus.
    void jump(qsizetype byteOffset, bool placesCaret);

    bool isShowingUnreadableBytes() const;
    SourceTextView *textView() const { return m_text; }

Q_SIGNALS:
    void topOffsetChanged(qsizetype byteOffset);
    void caretChanged(qsizetype byteOffset);
    void selectionJumped();

private:
    void applyEditability();

    SourceEditorHost *m_host;
    CompletionSource *m_completion;
    SourceTextView *m_text;
    QLabel *m_banner;
    QString m_pageKey;
    bool m_hasPage = false;
    bool m_unreadable = false;
    SourceEditorConfiguration m_configuration;
};

} // namespace Tarvel
