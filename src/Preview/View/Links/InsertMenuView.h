#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace Tarvel {

class InsertMenuController;
class InsertMenuModel;
class InsertMenuRows;

// The content of the insert menu's popup: the search field, the sections and rows
// of the model with the highlighted row, an empty state when nothing matches, and a
// line of key hints. Shows the model; what the user does goes to the model or the
// controller. Main thread only.
class InsertMenuView final : public QWidget
{
    Q_OBJECT
public:
    explicit InsertMenuView(InsertMenuController *controller, QWidget *parent = nullptr);

    void setModel(InsertMenuModel *model);
    InsertMenuModel *model() const;
    QLineEdit *field() const { return m_field; }
    QScrollArea *list() const { return m_scroll; }
    QWidget *rows() const;
    QWidget *emptyState() const { return m_empty; }
    // The list's height: 32 per row and 26 per section header, plus 8, at most 300.
    int listHeight() const;
    // The row at a flat index, in the rows widget's coordinates.
    QRect rowRect(int index) const;
    // Focus in the field with the caret after its text.
    void focusField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sectionsChanged();
    void highlightChanged();

    QPointer<InsertMenuController> m_controller;
    QPointer<InsertMenuModel> m_model;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    InsertMenuRows *m_rows = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
};

} // namespace Tarvel
