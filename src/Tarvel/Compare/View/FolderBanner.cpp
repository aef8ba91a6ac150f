/*
 * Fills the shared banner frame with a fixed warning and two buttons whose clicks are passed
 * straight on as signals, so the banner itself never touches a folder or page.
 */
#include "Tarvel/Compare/View/FolderBanner.h"

#include <QPushButton>

namespace Tarvel {

FolderBanner::FolderBanner(QWidget *parent)
    : BannerFrame(QStringLiteral("folderBannerTitle"), QStringLiteral("folderBannerMessage"), parent)
{
    setObjectName(QStringLiteral("folderBanner"));
    connect(addButton(QStringLiteral("locateFolderButton"), tr("Locate Folder…")), &QPushButton::clicked, this,
            &FolderBanner::locateRequested);
    connect(addButton(QStringLiteral("saveElsewhereButton"), tr("Save Open Pages Elsewhere…")), &QPushButton::clicked,
            this, &FolderBanner::saveElsewhereRequested);
    // Sets the full text at once; until the host calls setName, the title shows an empty pair of
    // quotes.
    setName(QString());
}

void FolderBanner::setName(const QString &name)
{
    setContent(orange, tr("“%1” is no longer available.").arg(name),
               tr("The drive or network folder was disconnected. Open pages stay readable; edits made now are kept "
                  "in this window and saved when the folder comes back."));
}

} // namespace Tarvel
