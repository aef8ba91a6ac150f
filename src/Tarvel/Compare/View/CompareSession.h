#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace Tarvel {

class CompareModel;
class CompareSheet;
class PageDocument;

// One open comparison in a window: the compared document, its model and the sheet.
// It merges again when the document remembers a new disk version, and ends (deleting
// itself) on Cancel or the primary action, which it carries out on the document.
class CompareSession final : public QObject
{
    Q_OBJECT

public:
    // title: the page's title in the tree, else its page id.
    CompareSession(QWidget *window, std::shared_ptr<PageDocument> document, const QString &title);
    ~CompareSession() override;

    const std::shared_ptr<PageDocument> &document() const { return m_document; }
    CompareModel *model() const { return m_model; }
    CompareSheet *sheet() const;

Q_SIGNALS:
    void ended();

private:
    void diskVersionChanged();
    void end();

    QWidget *m_window;
    std::shared_ptr<PageDocument> m_document;
    CompareModel *m_model;
    QPointer<CompareSheet> m_sheet;
};

} // namespace Tarvel
