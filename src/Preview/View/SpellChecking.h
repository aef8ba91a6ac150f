#pragma once

#include "Preview/Commands/InputTargets.h"

#include <QSyntaxHighlighter>

#include <functional>
#include <memory>

namespace Tarvel {

// Underlines misspelt words of the page's mirrored document. The words are taken
// from the page text, whose characters the document mirrors one for one, so that
// code, links and attachments stay unmarked. Attached to the document only while
// it has a checker.
class PageSpelling : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    PageSpelling(QTextDocument *document, std::function<const AttributedText &()> text, QObject *owner);

    void setChecker(std::shared_ptr<const SpellChecker> checker);
    const SpellChecker *checker() const { return m_checker.get(); }

protected:
    void highlightBlock(const QString &blockText) override;

private:
    void checkProvisionalBlocksAgain();

    QTextDocument *m_document;
    std::function<const AttributedText &()> m_text;
    std::shared_ptr<const SpellChecker> m_checker;
};

} // namespace Tarvel
