#pragma once

#include "Tarvel/Compare/View/BannerFrame.h"

namespace Tarvel {

// The strip that says the documentation folder can no longer be reached and offers
// to locate it or to save the open pages elsewhere. Its host shows and hides it.
class FolderBanner final : public BannerFrame
{
    Q_OBJECT

public:
    explicit FolderBanner(QWidget *parent = nullptr);

    // name: the documentation folder's name, quoted in the title.
    void setName(const QString &name);

Q_SIGNALS:
    void locateRequested();
    void saveElsewhereRequested();
};

} // namespace Tarvel
