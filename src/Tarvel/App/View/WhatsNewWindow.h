#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace Tarvel {

// The release notes of one version, shown as Markdown in a window of their own.
class WhatsNewWindow final : public QWidget
{
    Q_OBJECT

public:
    // The notes of a version, when there are any.
    using Notes = std::function<std::optional<QString>(const QString &version)>;
    // Reads ":/tarvel/whats-new/VERSION.md".
    static std::optional<QString> bundledNotes(const QString &version);

    WhatsNewWindow(const QString &version, const QString &notes, QWidget *parent = nullptr);
};

} // namespace Tarvel
