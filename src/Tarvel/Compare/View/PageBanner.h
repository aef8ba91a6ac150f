#pragma once

#include "Tarvel/Compare/View/BannerFrame.h"

#include <memory>

namespace Tarvel {

class PageDocument;

// The strip above a page whose save failed, whose file changed on disk while it had
// unsaved edits, or whose file was deleted. It holds no state of its own: it redraws
// from the document's state, and every button runs a document operation or asks its
// host (compare, close). Hidden, taking no space, in every other state.
class PageBanner final : public BannerFrame
{
    Q_OBJECT

public:
    explicit PageBanner(QWidget *parent = nullptr);

    // title: the page's name as the user knows it, quoted in the confirmations.
    void setDocument(const std::shared_ptr<PageDocument> &document, const QString &title);
    const std::shared_ptr<PageDocument> &document() const { return m_document; }
    // Without a compare action "Compare Versions…" is disabled.
    void setCompareAvailable(bool available);

Q_SIGNALS:
    void compareRequested(const std::shared_ptr<PageDocument> &document);
    void closePageRequested(const std::shared_ptr<PageDocument> &document);

private:
    void refresh();
    void confirmDiscard();
    void confirmReplace();

    std::shared_ptr<PageDocument> m_document;
    QString m_title;
    QMetaObject::Connection m_stateConnection;
    bool m_compareAvailable = true;
};

} // namespace Tarvel
