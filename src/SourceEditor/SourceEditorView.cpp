/*
 * Joins a text view to the host's document by revision numbers. Typing goes out through onEdit as
 * a byte replacement, and the revision the host returns goes back to the text. Changes made
 * elsewhere come in through documentChanged, which reloads the bytes when the host's revision
 * differs from the one the text knows. Until showPage has run, documentChanged does nothing. With
 * a null host the page is empty and edits go nowhere.
 */
#include "SourceEditor/SourceEditorView.h"

#include "SourceEditor/PathCompletion.h"
#include "SourceEditor/SourceEditorHost.h"
#include "SourceEditor/SourceTextView.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace Tarvel {

SourceEditorView::SourceEditorView(SourceEditorHost *host, CompletionSource *completion, QWidget *parent)
    : QWidget(parent), m_host(host), m_completion(completion), m_text(new SourceTextView(this)),
      m_banner(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banner->setText(tr("This file isn’t valid UTF-8 text. It opens in Markdown and is never changed unless you edit it."));
    m_banner->setWordWrap(true);
    m_banner->setContentsMargins(12, 8, 12, 8);
    m_banner->setBackgroundRole(QPalette::AlternateBase);
    m_banner->setAutoFillBackground(true);
    m_banner->hide();
    layout->addWidget(m_banner);
    layout->addWidget(m_text, 1);
    setFocusProxy(m_text);

    m_text->onEdit = [this](ByteRange range, const QByteArray &bytes) {
        return m_host ? m_host->replace(range, bytes) : m_text->knownRevision();
    };
    // Undo changes the host's bytes without passing through onEdit, so the text has to fetch them
    // here. Should the host announce the change as well, the second call ends at the revision
    // comparison once the text knows the new revision.
    m_text->onUndo = [this] {
        if (m_host) {
            m_host->undo();
            documentChanged();
        }
    };
    m_text->onRedo = [this] {
        if (m_host) {
            m_host->redo();
            documentChanged();
        }
    };
    m_text->canUndo = [this] { return m_host && m_host->canUndo(); };
    m_text->canRedo = [this] { return m_host && m_host->canRedo(); };
    m_text->undoTitle = [this] { return m_host ? m_host->undoTitle() : QString(); };
    m_text->redoTitle = [this] { return m_host ? m_host->redoTitle() : QString(); };
    m_text->onCaretMove = [this](qsizetype offset) { Q_EMIT caretChanged(offset); };
    m_text->onSelectionJump = [this] { Q_EMIT selectionJumped(); };
    connect(m_text, &SourceTextView::topOffsetChanged, this, &SourceEditorView::topOffsetChanged);
    // Puts the default settings into the text before a first page arrives; the banner must exist
    // by now, because applyEditability shows or hides it.
    setConfiguration(m_configuration);
}

SourceEditorView::~SourceEditorView() = default;

void SourceEditorView::showPage(const QString &pageKey, std::optional<qsizetype> initialTopOffset)
{
    m_pageKey = pageKey;
    m_hasPage = true;
    const QByteArray bytes = m_host ? m_host->documentBytes() : QByteArray();
    m_unreadable = !TextOffsets::isEditable(bytes);
    // Follows the check of the new bytes, because the banner depends on its result.
    applyEditability();
    if (m_completion)
        m_text->setCompletion(m_completion->completion());
    m_text->applyBytes(bytes, m_host ? m_host->revision() : 0, false);
    const qsizetype top = initialTopOffset.value_or(0);
    // Runs from the event loop after this call has returned. With m_text as context, the scroll is
    // dropped if the text is destroyed first.
    QTimer::singleShot(0, m_text, [text = m_text, top] { text->scrollByteOffsetToTop(top); });
}

void SourceEditorView::documentChanged()
{
    if (!m_hasPage || !m_host)
        return;
    // Comes before the revision check, since candidates can change while this page's bytes stay
    // the same.
    if (m_completion)
        m_text->setCompletion(m_completion->completion());
    if (m_host->revision() == m_text->knownRevision())
        return;
    m_text->applyBytes(m_host->documentBytes(), m_host->revision(), true);
}

void SourceEditorView::setConfiguration(const SourceEditorConfiguration &configuration)
{
    m_configuration = configuration;
    m_text->setLineEnding(configuration.lineEnding);
    m_text->setAutoPairs(configuration.autoPairs);
    m_text->setHouseStyle(configuration.style);
    m_text->setShowsLineNumbers(configuration.showsLineNumbers);
    m_text->setWrapsLines(configuration.wrapsLines);
    m_text->setEditorFont(SourceTextView::editorFontFor(configuration.zoom));
    applyEditability();
}

void SourceEditorView::jump(qsizetype byteOffset, bool placesCaret)
{
    m_text->scrollByteOffsetToTop(byteOffset);
    if (placesCaret) {
        m_text->placeCaret(byteOffset);
        m_text->setFocus(Qt::OtherFocusReason);
    }
}

bool SourceEditorView::isShowingUnreadableBytes() const
{
    return m_unreadable;
}

void SourceEditorView::applyEditability()
{
    m_banner->setVisible(m_unreadable);
    // Bytes that are not UTF-8 are edited like any other: each shows as one U+FFFD
    // and only the bytes of what the user changes are replaced.
    m_text->setReadOnly(!m_configuration.isEditable);
    // Reads the state back, so setReadOnly has to come first. Read-only text can still be selected
    // by mouse and keyboard.
    m_text->setTextInteractionFlags(m_text->isReadOnly() ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                         : Qt::TextEditorInteraction);
}

} // namespace Tarvel
