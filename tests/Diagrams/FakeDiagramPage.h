#pragma once

#include "Diagrams/DiagramHost/DiagramPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Tarvel {

// A drawing page whose answers the source chooses, in milliseconds:
//   "hang"          never answers
//   "slow:N"        a 10 x 20 rectangle after N ms
//   "error:TEXT"    the engine reports TEXT
//   "number", "none", "text"   a reply that is not an object
//   "throw"         the script call fails
//   "noOrigin"      a reply without x and y
//   anything else   a 10 x 20 rectangle at (3, 4) after 1 ms
// Every page shares one log of the sources it was asked to draw.
struct FakePageLog
{
    QStringList drawn;
    int loads = 0;
    bool failNextLoad = false;
    QList<QRectF> printed;
    QByteArray pdf = QByteArrayLiteral("%PDF-fake");
};

class FakeDiagramPage : public DiagramPage
{
public:
    explicit FakeDiagramPage(std::shared_ptr<FakePageLog> log) : m_log(std::move(log)) {}

    void load() override
    {
        ++m_log->loads;
        const bool fail = std::exchange(m_log->failNextLoad, false);
        QTimer::singleShot(1, this, [this, fail] {
            Q_EMIT loadFinished(fail ? std::optional<QString>(QStringLiteral("load failed")) : std::nullopt);
        });
    }

    void draw(const QString &, const QString &source, bool, int, std::function<void(ScriptReply)> done) override
    {
        m_log->drawn.append(source);
        if (source == u"hang")
            return;
        int delay = 1;
        QVariant reply = QVariantMap{{"x", 3}, {"y", 4.0}, {"width", 10}, {"height", 20}};
        if (source.startsWith(u"slow:"))
            delay = source.mid(5).toInt();
        else if (source.startsWith(u"error:"))
            reply = QVariantMap{{"error", source.mid(6)}};
        else if (source == u"number")
            reply = 5;
        else if (source == u"text")
            reply = QStringLiteral("done");
        else if (source == u"none")
            reply = QVariant();
        else if (source == u"noOrigin")
            reply = QVariantMap{{"width", 7}, {"height", "8"}};
        QTimer::singleShot(delay, this, [source, reply, done = std::move(done)] {
            if (source == u"throw")
                done(ScriptError{QStringLiteral("script failed")});
            else
                done(reply);
        });
    }

    void printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done) override
    {
        m_log->printed.append(rectangle);
        QTimer::singleShot(0, this, [pdf = m_log->pdf, done = std::move(done)] { done(pdf); });
    }

    void endProcess() { Q_EMIT ended(); }

private:
    std::shared_ptr<FakePageLog> m_log;
};

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace Tarvel
