#include "Tarvel/App/View/WhatsNewWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Tarvel {

std::optional<QString> WhatsNewWindow::bundledNotes(const QString &version)
{
    QFile file(QStringLiteral(":/tarvel/whats-new/%1.md").arg(version));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

WhatsNewWindow::WhatsNewWindow(const QString &version, const QString &notes, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("whatsNewWindow"));
    setWindowTitle(tr("What’s New in Tarvel %1").arg(version));
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("whatsNewNotes"));
    text->setOpenExternalLinks(true);
    text->setMarkdown(notes);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(tr("Continue"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(520, 480);
}

} // namespace Tarvel
