#pragma once

#include <QObject>

namespace Tarvel {

// What the program tells the diagram files and cell pictures of pages: that files of
// the open folders may have changed, or that it became the active application. The
// application connects its own notifications to these slots. Main thread only.
class DiagramNotices final : public QObject
{
    Q_OBJECT
public:
    static DiagramNotices &instance();

public Q_SLOTS:
    void postDocumentationFilesMayHaveChanged() { Q_EMIT filesMayHaveChanged(); }
    void postApplicationBecameActive() { Q_EMIT filesMayHaveChanged(); }

Q_SIGNALS:
    // Pictures of diagram files look whether their file changed and draw it again.
    void filesMayHaveChanged();

private:
    DiagramNotices() = default;
};

} // namespace Tarvel
