#include "Preview/View/SpellChecking.h"

#include <QTextCharFormat>

namespace Tarvel {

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
                rehighlight();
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
    for (const PageEditing::CharacterRange &range : misspelledRanges(text, start, blockText.size(), *m_checker))
        setFormat(int(range.location - start), int(range.length), mark);
}

} // namespace Tarvel
