#include "Preview/View/SpellChecking.h"

#include "Preview/View/PageLayout.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace Tarvel {

namespace {

// On a block with a word the checker took as correct while its dictionary was loading.
class ProvisionalAnswers : public QTextBlockUserData
{
};

} // namespace

PageSpelling::PageSpelling(QTextDocument *document, std::function<const AttributedText &()> text, QObject *owner,
                           std::function<bool()> marksShown)
    : QObject(owner), m_document(document), m_text(std::move(text)), m_marksShown(std::move(marksShown))
{
}

void PageSpelling::marksShownChanged()
{
    if (PageLayout *layout = pageLayout(); layout && m_attached)
        layout->overlayChanged();
}

PageLayout *PageSpelling::pageLayout() const
{
    return m_document ? qobject_cast<PageLayout *>(m_document->documentLayout()) : nullptr;
}

void PageSpelling::setChecker(std::shared_ptr<const SpellChecker> checker)
{
    if (checker && checker != m_checker) {
        // Words taken as correct while a dictionary was loading are checked again.
        checker->whenAnswersChange(this, [this, changed = checker.get()] {
            if (m_checker.get() == changed)
                checkProvisionalBlocksAgain();
        });
    }
    m_checker = std::move(checker);
    PageLayout *layout = pageLayout();
    if (!layout || (!m_checker && !m_attached))
        return;
    if (!m_attached) {
        m_attached = true;
        layout->setOverlay([spelling = QPointer<const PageSpelling>(this)](const QTextBlock &block) {
            return spelling ? spelling->marks(block) : QList<QTextLayout::FormatRange>();
        });
    } else {
        layout->overlayChanged();
    }
}

QList<QTextLayout::FormatRange> PageSpelling::marks(const QTextBlock &block) const
{
    QList<QTextLayout::FormatRange> ranges;
    if (!m_checker || (m_marksShown && !m_marksShown()))
        return ranges;
    const AttributedText &text = m_text();
    const QString blockText = block.text();
    const qsizetype start = block.position();
    if (start + blockText.size() > text.length() || QStringView(text.string()).mid(start, blockText.size()) != blockText)
        return ranges; // the document is between two mirror steps
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    const quint64 provisional = m_checker->provisionalAnswerCount();
    for (const PageEditing::CharacterRange &range : misspelledRanges(text, start, blockText.size(), *m_checker)) {
        // In the block, and touching marks made one, as a highlighter's formats are.
        const int from = int(std::clamp<qsizetype>(range.location - start, 0, blockText.size()));
        const int to = int(std::clamp<qsizetype>(range.location + range.length - start, from, blockText.size()));
        if (to == from)
            continue;
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length >= from) {
            QTextLayout::FormatRange &last = ranges.last();
            last.length = std::max(last.length, to - last.start);
            continue;
        }
        ranges.append({from, to - from, mark});
    }
    // Marked in the block's data: the block is checked again when the answers change.
    QTextBlock marked = block;
    if (m_checker->provisionalAnswerCount() != provisional) {
        if (!marked.userData())
            marked.setUserData(new ProvisionalAnswers);
    } else if (marked.userData()) {
        marked.setUserData(nullptr);
    }
    return ranges;
}

void PageSpelling::checkProvisionalBlocksAgain()
{
    PageLayout *layout = pageLayout();
    if (!layout)
        return;
    // Only the blocks with a word taken as correct while its dictionary was loading;
    // one not laid out is checked when it is.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (dynamic_cast<const ProvisionalAnswers *>(block.userData()))
            layout->overlayChanged(block);
    }
}

} // namespace Tarvel
