#pragma once

#include "Tarvel/Palettes/PaletteModels.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace Tarvel {

// The one view that draws a palette: the query field, the model's rows, an optional
// status line and the key hints. Up and Down move the selection, Return opens the
// selected row (with the modifiers held), Escape closes; the decisions go back to the
// window through the signals.
class PaletteFrame final : public QFrame
{
    Q_OBJECT

public:
    PaletteFrame(PaletteModel *model, const QString &placeholder, const QStringList &footer, bool showsPaths,
                 QWidget *parent = nullptr);

    QLineEdit *queryField() const { return m_query; }
    PaletteModel *model() const { return m_model; }
    void setStatus(const std::optional<QString> &status);
    // The row views in order (headers included).
    QList<QLabel *> rowLabels() const { return m_rowLabels; }

    // Title with its matched characters in bold, as rich text.
    static QString emphasisedTitle(const PaletteRow &row, bool selected);

Q_SIGNALS:
    void openRequested(const PaletteRow &row, Qt::KeyboardModifiers modifiers);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    void showSelection();
    void fillRows();
    QString rowText(const PaletteRow &row, bool selected) const;

    QPointer<PaletteModel> m_model;
    bool m_showsPaths = false;
    QLineEdit *m_query = nullptr;
    QFrame *m_rowsDivider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QLabel *> m_rowLabels;
    std::optional<qsizetype> m_shownSelection;
    QFrame *m_statusDivider = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace Tarvel
