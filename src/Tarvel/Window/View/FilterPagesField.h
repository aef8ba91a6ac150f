#pragma once

#include "Tarvel/Folder/OpenFolder.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace Tarvel {

class WindowPresentation;

// The search-as-you-type field at the top of the sidebar. It edits the filter text
// the window owns, clears it with Escape or its clear button, takes the keyboard
// focus on every new filter-focus request of the presentation (not when it first
// appears) and, while text is present and the folder is being indexed, shows that
// the matches are not complete yet.
class FilterPagesField final : public QWidget
{
    Q_OBJECT

public:
    // Pages indexed so far and pages to index, as the open folder reports them.
    using IndexProgress = OpenFolder::IndexProgress;

    explicit FilterPagesField(WindowPresentation *presentation, QWidget *parent = nullptr);
    ~FilterPagesField() override;

    QString query() const;
    void setQuery(const QString &query);
    void setIndexing(const std::optional<IndexProgress> &progress);

    QLineEdit *lineEdit() const { return m_edit; }
    bool isIndicatingProgress() const;
    bool isClearButtonShown() const;
    QString progressText() const;

Q_SIGNALS:
    void queryChanged(const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<WindowPresentation> m_presentation;
    QLabel *m_icon = nullptr;
    QLineEdit *m_edit = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_clear = nullptr;
    std::optional<IndexProgress> m_indexing;
};

} // namespace Tarvel
