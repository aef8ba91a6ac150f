#include "Preview/View/SpellChecking.h"

#include <QTextBlock>
#include <QTextCharFormat>

namespace Tarvel {

namespace {

// On a block with a word the checker took as correct while its dictionary was loading.
class ProvisionalAnswers : public QTextBlockUserData
{
};

} // namespace

PageSpelling::PageSpelling(QTextDocument *document, std::function<const AttributedText &()> text, QObject *owner)
    : QSyntaxHighlighter(owner), m_document(document), m_text(std::move(text))
{
}

void PageSpelling::setChecker(std::shared_ptr<const SpellChecker> checker)
{
    if (checker && checker != m_checker) {
        // Words taken as correct while a dictionary was loading are checked again.
        checker->whenAnswersChange(this, [this, changed = checker.get()] {
            if (m_checker.get() == changed && document())
                checkProvisionalBlocksAgain();
        });
    }
    m_checker = std::move(checker);
    if (!m_checker) {
        setDocument(nullptr);
    } else if (document() != m_document) {
        setDocument(m_document);
    } else {
        rehighlight();
    }
}
void PageSpelling::highlightBlock(const QString &blockText)
{
    if (!m_checker)
        return;
    const AttributedText &text = m_text();
    const qsizetype start = currentBlock().position();
    if (start + blockText.size() > text.length() || QStringView(text.string()).mid(start, blockText.size()) != blockText)
        return; // the document is between two mirror steps
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    const quint64 provisional = m_checker->provisionalAnswerCount();
    for (const PageEditing::CharacterRange &range : misspelledRanges(text, start, blockText.size(), *m_checker))
        setFormat(int(range.location - start), int(range.length), mark);
    // Marked in the block's data, not its state: a changed state would make the
    // highlighter go on to the next block.
    if (m_checker->provisionalAnswerCount() != provisional) {
        if (!currentBlockUserData())
            setCurrentBlockUserData(new ProvisionalAnswers);
    } else if (currentBlockUserData()) {
        setCurrentBlockUserData(nullptr);
    }
}

void PageSpelling::checkProvisionalBlocksAgain()
{
    // Only the blocks with a word taken as correct while its dictionary was loading.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (dynamic_cast<const ProvisionalAnswers *>(block.userData()))
            rehighlightBlock(block);
    }
}

} // namespace Tarvel
