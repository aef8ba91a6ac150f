/*
 * Keeps a page's source as a byte array and plays the host for an edit cycle. An edit rewrites the
 * bytes, is logged in reported and raises the revision; a render is given the revision of that
 * moment. The renders count covers what is asked for through renderNow and renderFrom, while
 * renderCurrent leaves the count and lastRender alone, so a test can compare with it and still
 * tell how often the cycle rendered.
 */
#pragma once

#include "Preview/PreviewTestSupport.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/SourceTrim.h"

#include <QList>

namespace Tarvel::Testing {

// A page document held in memory, rendered by the real render model.
class MemoryPageHost : public PageHost
{
public:
    struct Reported
    {
        ByteReplacement replacement;
        QString actionName;
        bool typing = false;
    };

    explicit MemoryPageHost(QByteArray bytes) : bytes(std::move(bytes))
    {
        settings.root = QUrl::fromLocalFile(QStringLiteral("/docs"));
        settings.pageFile = QStringLiteral("page.md");
        settings.resolve = fakeResolve;
        settings.fileExists = [](const QString &) { return true; };
    }

    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return currentRevision; }
    qint64 edit(const ByteRange &range, const QByteArray &replacement, const QString &actionName, bool typing) override
    {
        // The range counts in the bytes before this edit; an empty one, such as 5 to 5, inserts.
        bytes.replace(range.start, range.size(), replacement);
        reported.append({{range, replacement}, actionName, typing});
        return ++currentRevision;
    }
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &source) override
    {
        ++renders;
        return PageSnapshot::render(source, currentRevision, settings);
    }
    std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &source,
                                                   const std::shared_ptr<const PageSnapshot> &previous) override
    {
        ++renders;
        // With incremental off no earlier render is passed on or held here, so the result is a
        // whole render.
        lastPrevious = incremental ? previous : nullptr;
        lastRender = PageSnapshot::render(source, currentRevision, settings, incremental ? previous : nullptr);
        return lastRender;
    }
    std::shared_ptr<const PageSnapshot> renderCurrent() { return PageSnapshot::render(bytes, currentRevision, settings); }

    QByteArray bytes;
    qint64 currentRevision = 0;
    QList<Reported> reported;
    qint64 renders = 0;
    bool incremental = true; // renderFrom starts from the previous render
    std::shared_ptr<const PageSnapshot> lastRender; // renderFrom's, and what it started from
    std::shared_ptr<const PageSnapshot> lastPrevious;
    PageRenderSettings settings;
};

} // namespace Tarvel::Testing
