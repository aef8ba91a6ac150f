/*
 * Passes the edits of the rendered view and the source editor to one shared document. edit,
 * replace and toggleTask all go through apply, which holds the edit's origin while the document
 * changes, so that the document's revisionChanged can be sent on as changed with that origin. undo
 * and redo call the document directly with no origin held, so their changes are reported as other.
 */
#include "Tarvel/PageArea/PageEditingRecord.h"

#include "Tarvel/Documents/PageDocument.h"

#include <QCoreApplication>

namespace Tarvel {

PageEditingRecord::PageEditingRecord(QObject *parent) : QObject(parent)
{
}

void PageEditingRecord::setDocument(std::shared_ptr<PageDocument> document)
{
    // The old document may live on with other owners; still connected, its changes would be
    // reported here as the new page's.
    disconnect(m_bytesChanged);
    m_lastTyping.reset();
    m_document = std::move(document);
    if (m_document)
        m_bytesChanged = connect(m_document.get(), &PageDocument::revisionChanged, this,
                                 [this] { Q_EMIT changed(m_applying.value_or(Origin::other)); });
}

PageEditingRecord::~PageEditingRecord() = default;

const char *PageEditingRecord::typingActionName()
{
    return QT_TRANSLATE_NOOP("Tarvel", "Typing");
}

QByteArray PageEditingRecord::documentBytes() const
{
    return m_document ? m_document->bytes() : QByteArray();
}

qint64 PageEditingRecord::revision() const
{
    return m_document ? m_document->revision() : 0;
}

// Returns the document's revision after the edit. When nothing may be written it returns the
// current one, which is 0 without a document.
qint64 PageEditingRecord::apply(Origin origin, const ByteRange &range, const QByteArray &bytes,
                                const QString &actionName, bool typing)
{
    if (!m_document || m_document->isReadOnly())
        return revision();
    // Typing moved to the other view starts a new undo step.
    if (typing && m_lastTyping && *m_lastTyping != origin)
        m_document->closeTypingGroup();
    // An edit that is not typing clears this, so typing after it does not count as moved from the
    // other view.
    m_lastTyping = typing ? std::optional<Origin>(origin) : std::nullopt;
    // The revisionChanged handler reads this, so it must be set before replace and cleared after;
    // left set, it would label a later undo with this origin.
    m_applying = origin;
    m_document->replace(range.start, range.end, bytes, actionName, typing);
    m_applying.reset();
    return m_document->revision();
}

qint64 PageEditingRecord::edit(const ByteRange &range, const QByteArray &bytes, const QString &actionName,
                               bool typing)
{
    return apply(Origin::visual, range, bytes, actionName.isEmpty() ? QString::fromLatin1(typingActionName()) : actionName,
                 typing);
}

bool PageEditingRecord::toggleTask(const ByteRange &range)
{
    if (!m_document || m_document->isReadOnly())
        return false;
    // In "- [x] a" the mark's range is 3 to 4, so byte 2 must be '[' and byte 4 ']'. The bounds
    // tests come first in the condition and keep these reads inside the text.
    const QByteArray bytes = m_document->bytes();
    // Only a mark between its brackets is flipped: a range from an older text of the
    // page must never write over other bytes.
    if (range.size() != 1 || range.start < 1 || range.end >= bytes.size() || bytes[range.start - 1] != '['
        || bytes[range.end] != ']' || !QByteArrayView(" xX").contains(bytes[range.start]))
        return false;
    const QByteArray mark = bytes[range.start] == ' ' ? QByteArray("x") : QByteArray(" ");
    const qint64 before = m_document->revision();
    apply(Origin::other, range, mark, QStringLiteral(QT_TRANSLATE_NOOP("Tarvel", "Toggle Task")), false);
    return m_document->revision() != before;
}

std::shared_ptr<const PageSnapshot> PageEditingRecord::renderNow(const QByteArray &bytes)
{
    // Bytes that differ from the document's text are rendered as revision -1, so the result does
    // not carry a revision whose text it does not show.
    const qint64 rev = m_document && bytes == m_document->bytes() ? m_document->revision() : -1;
    return PageSnapshot::render(bytes, rev, m_settings);
}

qint64 PageEditingRecord::replace(ByteRange range, const QByteArray &bytes)
{
    return apply(Origin::source, range, bytes, QString::fromLatin1(typingActionName()), true);
}

void PageEditingRecord::undo()
{
    if (m_document)
        m_document->undo();
}

void PageEditingRecord::redo()
{
    if (m_document)
        m_document->redo();
}

bool PageEditingRecord::canUndo() const
{
    return m_document && m_document->undoManager().canUndo();
}

bool PageEditingRecord::canRedo() const
{
    return m_document && m_document->undoManager().canRedo();
}

} // namespace Tarvel
