#pragma once

#include "Tarvel/App/Updater.h"

class QNetworkAccessManager;

namespace Tarvel {

// Reads an update feed over HTTPS: no redirect to a less safe address, at most
// Updater::maxFeedBytes, given up after 15 seconds.
class UpdateFeedFetcher final : public UpdateFeedFetching
{
public:
    UpdateFeedFetcher();
    ~UpdateFeedFetcher() override;

    void fetch(const QUrl &feed, std::function<void(const std::optional<QByteArray> &, const QString &)> done) override;

private:
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace Tarvel
