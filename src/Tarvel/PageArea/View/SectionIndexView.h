#pragma once

#include "Workspace/TreeNode.h"

#include <QWidget>

class QVBoxLayout;

namespace Tarvel {

// The entries of a section that has no page of its own, each a link to its page;
// for an empty section, a note that it has none yet. Main thread only.
class SectionIndexView final : public QWidget
{
    Q_OBJECT
public:
    explicit SectionIndexView(QWidget *parent = nullptr);

    void setSection(const QString &title, const QList<TreeNode> &entries);

Q_SIGNALS:
    void entryActivated(const QString &id, Qt::KeyboardModifiers modifiers);

private:
    QVBoxLayout *m_column;
};

} // namespace Tarvel
