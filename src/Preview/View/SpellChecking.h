#pragma once

#include "Preview/Commands/InputTargets.h"

#include <QObject>
#include <QTextLayout>

#include <functional>
#include <memory>

class QTextBlock;
class QTextDocument;

namespace Tarvel {

class PageLayout;

// Underlines misspelt words of the page's mirrored document. The words are taken
// from the page text, whose characters the document mirrors one for one, so that
// code, links and attachments stay unmarked. A block is checked when its own layout
// is laid out (the page layout asks for its marks then), so blocks far from the view
// are not checked and get no layout; marks are shown only while there is a checker.
class PageSpelling : public QObject
{
    Q_OBJECT
public:
    // marksShown, when given, tells whether marks show now (none where nothing can be
    // edited); marksShownChanged draws them again after its answer changed.
    PageSpelling(QTextDocument *document, std::function<const AttributedText &()> text, QObject *owner,
                 std::function<bool()> marksShown);

    void setChecker(std::shared_ptr<const SpellChecker> checker);
    void marksShownChanged();
    const SpellChecker *checker() const { return m_checker.get(); }

private:
    QList<QTextLayout::FormatRange> marks(const QTextBlock &block) const;
    void checkProvisionalBlocksAgain();
    PageLayout *pageLayout() const;

    QTextDocument *m_document;
    std::function<const AttributedText &()> m_text;
    std::function<bool()> m_marksShown;
    std::shared_ptr<const SpellChecker> m_checker;
    bool m_attached = false;
};

} // namespace Tarvel
