#pragma once

#include "Sync/BlockMerge.h"

#include <QDialog>

class QPlainTextEdit;

namespace Tarvel {

// A small sheet in which the user writes one conflict's result by hand, starting
// from both versions (the disk version first). Accepting emits the written bytes.
class ConflictEditor final : public QDialog
{
    Q_OBJECT

public:
    explicit ConflictEditor(const BlockMerge::Conflict &conflict, QWidget *parent = nullptr);

    const BlockMerge::Conflict &conflict() const { return m_conflict; }
    QPlainTextEdit *textEdit() const { return m_text; }
    // "Use This Text".
    void useText();

Q_SIGNALS:
    void used(const QByteArray &bytes);

private:
    BlockMerge::Conflict m_conflict;
    QPlainTextEdit *m_text;
};

} // namespace Tarvel
