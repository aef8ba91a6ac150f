#pragma once

#include "Tarvel/Compare/CompareModel.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;

namespace Tarvel {

class ConflictEditor;

// The sheet in which the user settles a page that changed on disk: the changes and
// conflicts of the model side by side with a preview of what will be saved, a choice
// per block, and the three ways out. It writes only the model's choices; saving and
// closing are its owner's, through the signals.
class CompareSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit CompareSheet(CompareModel *model, QWidget *parent = nullptr);

    CompareModel *model() const { return m_model; }
    QPushButton *primaryButton() const { return m_primary; }
    // The open conflict editor, if any.
    ConflictEditor *conflictEditor() const;
    // "Edit Both in Markdown…": the first open conflict, else the first conflict.
    void editConflicts();

    // The piece text of the preview: the bytes without line ends at either end; empty
    // (nothing shown) when only white space is left.
    static QString pieceText(const QByteArray &bytes);
    // The rows and cells of a table piece: delimiter rows and blank cells dropped.
    static QList<QStringList> tableRows(const QString &text);
    // A callout marker word as shown: a callout kind's title, else the word capitalised.
    static QString calloutMarkerLabel(const QString &word);

Q_SIGNALS:
    void saveCopyRequested();
    void cancelRequested();
    void saveRequested(const CompareModel::Primary &primary);

protected:
    void reject() override;

private:
    void refresh();
    QWidget *buildRows();
    QWidget *buildPreview();
    QWidget *pieceView(const BlockMerge::Piece &piece);

    CompareModel *m_model;
    QLabel *m_explanation;
    QLabel *m_notice;
    QLabel *m_countHeading;
    QLabel *m_hint;
    QLabel *m_help;
    QButtonGroup *m_mode;
    QScrollArea *m_rows;
    QScrollArea *m_preview;
    QPushButton *m_editBoth;
    QPushButton *m_primary;
    QPointer<ConflictEditor> m_editor;
};

} // namespace Tarvel
