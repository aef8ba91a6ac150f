#pragma once

#include "Platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QThreadPool;

namespace Tarvel {

class OpenFolder;
class PageDocument;
class WindowNavigation;
class WindowPresentation;

// Keeps the heading outline of the window's selected page published in its
// presentation. It opens the page's document when the selection or its file changes
// and parses the document's bytes off the main thread, at once for a newly selected
// page and 0.2 s after the last revision while the page is edited. A result is
// published only while its page is still selected; a page without a file, or no
// selection, gets an empty outline. Main thread.
class OutlineSource final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 editDelayMilliseconds = 200;

    OutlineSource(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                  Scheduler &scheduler = Scheduler::mainThread(), QObject *parent = nullptr);
    ~OutlineSource() override;

    // The document whose outline is followed; none while the page opens or has no file.
    const std::shared_ptr<PageDocument> &document() const { return m_document; }

private:
    void pageChanged();
    void documentChanged();
    void parse();
    std::optional<QString> pageFile() const;

    OpenFolder &m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    Scheduler &m_scheduler;
    std::unique_ptr<QThreadPool> m_pool;
    std::optional<QString> m_pageFile; // the selected page and its file when last looked at
    std::optional<QString> m_pageSelection;
    bool m_looked = false;
    std::shared_ptr<PageDocument> m_document;
    QMetaObject::Connection m_revision;
    ScheduledTimer m_wait;
    quint64 m_pageGeneration = 0;
    quint64 m_outlineGeneration = 0;
};

} // namespace Tarvel
