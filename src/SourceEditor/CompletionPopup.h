#pragma once

#include "SourceEditor/PathCompletion.h"

#include <QWidget>

namespace Tarvel {

// The list of link destinations shown under the link being typed. It never takes the
// focus: the text view keeps it and drives the list from its keys.
class CompletionPopup : public QWidget
{
    Q_OBJECT

public:
    explicit CompletionPopup(QWidget *parent = nullptr);

    void setItems(const QList<PathCompletion::Candidate> &items);
    const QList<PathCompletion::Candidate> &items() const { return m_items; }
    void setSelection(qsizetype row);
    qsizetype selection() const { return m_selection; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rowHeight() const;
    double footerHeight() const;

    QList<PathCompletion::Candidate> m_items;
    qsizetype m_selection = 0;
};

} // namespace Tarvel
