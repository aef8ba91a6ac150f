#include "Diagrams/DiagramHost/RequestGuard.h"

#include "Diagrams/DiagramHost/EngineFiles.h"

#include <QWebEngineUrlRequestInfo>

namespace Tarvel {

QMutex RequestGuard::s_mutex;
QStringList RequestGuard::s_blocked;

bool RequestGuard::allows(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(EngineFiles::scheme))
        return url.host() == u"host";
    if (scheme == u"blob")
        return url.toString().startsWith(QStringLiteral("blob:tarvel-engine://host/"));
    if (scheme == u"data")
        return !url.path().startsWith(QStringLiteral("text/html"), Qt::CaseInsensitive);
    return false;
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allows(info.requestUrl()))
        return;
    info.block(true);
    QMutexLocker lock(&s_mutex);
    s_blocked.append(info.requestUrl().toString().left(200));
}

QStringList RequestGuard::blocked()
{
    QMutexLocker lock(&s_mutex);
    return s_blocked;
}

} // namespace Tarvel
