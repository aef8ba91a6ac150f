/*
 * Decides for each request of a drawing page whether it may go ahead. interceptRequest() asks
 * allows(), blocks what it refuses and notes the address. The notes belong to the whole process,
 * so they are read and written under one mutex.
 */
#include "Diagrams/DiagramHost/RequestGuard.h"

#include "Diagrams/DiagramHost/EngineFiles.h"

#include <QWebEngineUrlRequestInfo>

namespace Tarvel {

QMutex RequestGuard::s_mutex;
QStringList RequestGuard::s_blocked;
bool RequestGuard::s_allowedOutside = false;

bool RequestGuard::allows(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(EngineFiles::scheme))
        return url.host() == u"host";
    // A blob address has no host part of its own; its origin stands in the text after "blob:", so
    // the text is compared.
    if (scheme == u"blob")
        return url.toString().startsWith(QStringLiteral("blob:tarvel-engine://host/"));
    if (scheme == u"data")
        return !url.path().startsWith(QStringLiteral("text/html"), Qt::CaseInsensitive);
    return false;
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allows(info.requestUrl())) {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String(EngineFiles::scheme) && scheme != u"data" && scheme != u"blob") {
            QMutexLocker lock(&s_mutex);
            s_allowedOutside = true;
        }
        return;
    }
    info.block(true);
    QMutexLocker lock(&s_mutex);
    // Cut to 200 characters, as a data address can carry a whole document.
    s_blocked.append(info.requestUrl().toString().left(200));
}

bool RequestGuard::allowedOutside()
{
    QMutexLocker lock(&s_mutex);
    return s_allowedOutside;
}

QStringList RequestGuard::blocked()
{
    QMutexLocker lock(&s_mutex);
    return s_blocked;
}

} // namespace Tarvel
