/*
 * Downloads a feed into memory and reports through done either the bytes with an empty error text,
 * or no bytes and the reply's error text.
 */
#include "Tarvel/App/View/UpdateFeedFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Tarvel {

UpdateFeedFetcher::UpdateFeedFetcher() = default;

UpdateFeedFetcher::~UpdateFeedFetcher()
{
    // Replies are children of the manager, so those still running are deleted with it.
    delete m_network;
}

void UpdateFeedFetcher::fetch(const QUrl &feed,
                              std::function<void(const std::optional<QByteArray> &, const QString &)> done)
{
    if (!m_network)
        m_network = new QNetworkAccessManager; // made on the first check only
    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_network->get(request);
    // abort() finishes the reply with an error, so an oversized feed ends in the error branch
    // below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > Updater::maxFeedBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done(std::nullopt, reply->errorString());
            return;
        }
        // The extra byte lets a caller tell a body over the limit from one exactly at it.
        done(reply->read(Updater::maxFeedBytes + 1), QString());
    });
}

} // namespace Tarvel
