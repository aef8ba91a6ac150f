#pragma once

#include <QMutex>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

namespace Tarvel {

// Lets a drawing page load only through the engine scheme (and inline data other
// than HTML); every other request, from the web or the disk, is blocked and noted.
class RequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    static bool allows(const QUrl &url);

    // Every blocked address since the start of the process, from every drawing page.
    static QStringList blocked();
    // Whether a request other than the engine scheme and inline data was let through.
    static bool allowedOutside();

private:
    static QMutex s_mutex;
    static QStringList s_blocked;
    static bool s_allowedOutside;
};

} // namespace Tarvel
