#pragma once

#include "Sync/BlockMerge.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace Tarvel {

// One open comparison of a page that changed on disk: the three-way block merge of
// the base, the disk version and the user's version, and the user's choices (which
// one-sided changes are taken, how each conflict is resolved). Everything the compare
// sheet shows is derived from these on every read. Main thread only.
class CompareModel final : public QObject
{
    Q_OBJECT

public:
    // The action of the sheet's primary button.
    struct Primary
    {
        enum class Kind { resolve, combined, mine, disk, nothing, result };
        Kind kind = Kind::nothing;
        int unresolved = 0; // resolve: how many conflicts are still open

        static Primary resolve(int count) { return {Kind::resolve, count}; }
        static Primary of(Kind kind) { return {kind, 0}; }
        bool isEnabled() const { return kind != Kind::resolve && kind != Kind::nothing; }
        friend bool operator==(const Primary &, const Primary &) = default;
    };

    struct Initial
    {
        QString title;
        QByteArray base;
        QByteArray disk;
        QByteArray mine;
        QDateTime baseDate;
        // The base was written by a save; otherwise it was read when the page opened
        // or reloaded, and the sentences say so.
        bool baseWasSaved = true;
        std::optional<QDateTime> editDate;
        std::optional<QDateTime> diskDate;
    };

    explicit CompareModel(const Initial &initial, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    const QString &title() const { return m_title; }
    const BlockMerge &merge() const { return m_merge; }
    const QByteArray &disk() const { return m_disk; }
    const QByteArray &mine() const { return m_mine; }
    const QSet<QString> &included() const { return m_included; }
    const QHash<QString, BlockMerge::Resolution> &resolutions() const { return m_resolutions; }
    const std::optional<QString> &notice() const { return m_notice; }
    const QDateTime &baseDate() const { return m_baseDate; }
    bool baseWasSaved() const { return m_baseWasSaved; }
    const std::optional<QDateTime> &editDate() const { return m_editDate; }
    const std::optional<QDateTime> &diskDate() const { return m_diskDate; }
    bool showsMarkdown() const { return m_showsMarkdown; }

    void setIncluded(const QSet<QString> &included);
    void setChangeIncluded(const QString &changeID, bool included);
    void setResolutions(const QHash<QString, BlockMerge::Resolution> &resolutions);
    void setResolution(const QString &conflictID, const BlockMerge::Resolution &resolution);
    void setShowsMarkdown(bool shows);

    // Derived values.
    QList<BlockMerge::Piece> pieces() const;
    QByteArray resultBytes() const { return BlockMerge::joinPieces(pieces()); }
    QList<BlockMerge::Conflict> unresolved() const;
    QString countText() const;
    Primary primary() const;
    QString primaryTitle() const;
    QString primaryHelp() const;
    QString explanation() const;

    // Merges again after the disk version or the user's version changed at time
    // noticed; keeps the choices that still apply.
    void update(const QByteArray &base, const QByteArray &disk, const QByteArray &mine, const QDateTime &noticed);

    // A time as used in the sentences: the short time for today, else short date and time.
    static QString timeText(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());

Q_SIGNALS:
    // Any field changed (merge, versions, choices, notice, display mode).
    void changed();

private:
    QString conflictSentence(const BlockMerge::Conflict &conflict, const QString &baseTime) const;

    QUuid m_id;
    QString m_title;
    BlockMerge m_merge;
    QByteArray m_disk;
    QByteArray m_mine;
    QSet<QString> m_included;
    QHash<QString, BlockMerge::Resolution> m_resolutions;
    std::optional<QString> m_notice;
    QDateTime m_baseDate;
    bool m_baseWasSaved = true;
    std::optional<QDateTime> m_editDate;
    std::optional<QDateTime> m_diskDate;
    bool m_showsMarkdown = false;
};

} // namespace Tarvel
