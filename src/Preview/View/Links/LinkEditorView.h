#pragma once

#include "Preview/Links/LinkEditorModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace Tarvel {

class LinkEditor;
class LinkResultRow;

// The content of the link popover: one LinkEditorModel drawn in its mode, the search
// field with its result list, the card of an existing link, or the field that edits
// a link's text. It holds no link logic: keys, clicks and typing become calls on the
// model and on the controller.
class LinkEditorView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int width = 360;

    LinkEditorView(LinkEditorModel *model, LinkEditor *editor, QWidget *parent = nullptr);

    // The parts of the current layout; null where the mode has none.
    QLineEdit *searchField() const { return m_search; }
    QLineEdit *textField() const { return m_text; }
    QScrollArea *results() const { return m_results; }
    QList<LinkResultRow *> rows() const { return m_rows; }
    QLabel *linksTo() const { return m_linksTo; }
    QPushButton *button(const QString &title) const;

    // The result list's height for its rows and titled sections.
    static int resultsHeight(qsizetype rows, qsizetype titledSections);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    QWidget *makeSearch();
    QWidget *makeCard();
    QWidget *makeEditText();
    void fillResults();
    void showHighlight();
    void clicked(const LinkEditorModel::Item &item);

    QPointer<LinkEditorModel> m_model;
    QPointer<LinkEditor> m_editor;
    QWidget *m_shown = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_text = nullptr;
    QWidget *m_resultsBox = nullptr;
    QScrollArea *m_results = nullptr;
    QLabel *m_noResults = nullptr;
    QLabel *m_linksTo = nullptr;
    QList<LinkResultRow *> m_rows;
};

// One row of the result list: its kind's icon, title and subtitle, drawn on the
// accent colour while highlighted. A press chooses it.
class LinkResultRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 29;

    explicit LinkResultRow(LinkEditorModel::Item item, QWidget *parent = nullptr);
    const LinkEditorModel::Item &item() const { return m_item; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    LinkEditorModel::Item m_item;
    bool m_highlighted = false;
};

} // namespace Tarvel
