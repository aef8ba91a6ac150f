#pragma once

#include "Platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Tarvel {

class DocumentationTree;

// Which page one documentation window shows, its sidebar expansion, untitled pages,
// back and forward history and the pending jump inside a page. Page ids are paths
// relative to the folder root; offsets are UTF-8 byte offsets of the page source.
// Tracked fields notify through their own signal only when they change. Main thread.
class WindowNavigation final : public QObject
{
    Q_OBJECT

public:
    struct HistoryEntry
    {
        QString page;
        std::optional<qint64> position; // source offset at the top of the view, when known
        friend bool operator==(const HistoryEntry &, const HistoryEntry &) = default;
    };

    struct JumpRequest
    {
        qint64 id = 0; // jumpCount when it was made
        QString page;
        std::optional<QString> anchor;
        qint64 sourceOffset = 0;
        bool placesCaret = false;
        bool flashes = false;
        friend bool operator==(const JumpRequest &, const JumpRequest &) = default;
    };

    // An untitled page that gets its file when it gets a title.
    struct NewPage
    {
        QString id;     // "new-page:" + UUID
        QString folder; // section folder that will hold it; empty at the top level
        std::optional<QString> parent;
        QString section; // title shown for the containing section
        friend bool operator==(const NewPage &, const NewPage &) = default;
    };

    static constexpr qint64 standardKeyboardOpenDelay = 300;

    // `scheduler` runs the delayed open of rows walked by keyboard; it must outlive
    // the navigation.
    explicit WindowNavigation(qint64 keyboardOpenDelayMilliseconds = standardKeyboardOpenDelay,
                              Scheduler &scheduler = Scheduler::mainThread(), QObject *parent = nullptr);
    ~WindowNavigation() override;

    const std::optional<QString> &selection() const { return m_selection; }
    const QSet<QString> &expanded() const { return m_expanded; }
    bool starredCollapsed() const { return m_starredCollapsed; }
    const QList<NewPage> &newPages() const { return m_newPages; }
    const QList<HistoryEntry> &backStack() const { return m_backStack; }
    const QList<HistoryEntry> &forwardStack() const { return m_forwardStack; }
    const std::optional<JumpRequest> &jumpRequest() const { return m_jumpRequest; }
    qint64 jumpCount() const { return m_jumpCount; }
    qint64 revealRequest() const { return m_revealRequest; }
    qint64 keyboardOpenDelay() const { return m_keyboardOpenDelay; }
    bool hasPendingOpen() const { return m_pendingOpen.isActive(); }

    // Direct writes by the views bound to them: no history, nothing cancelled.
    void setSelection(const std::optional<QString> &page);
    void setExpanded(const QSet<QString> &expanded);
    void setStarredCollapsed(bool collapsed);
    void setJumpRequest(const std::optional<JumpRequest> &request);
    // A page view reports the request it carried out; a newer request stays.
    void jumpHandled(qint64 requestID);

    bool didApplyInitialExpansion = false;

    void navigate(const std::optional<QString> &page);
    void select(const std::optional<QString> &page);
    void openFromSidebar(const QString &page, bool chosenByKeyboard);
    void jump(const std::optional<QString> &anchor, qint64 sourceOffset, std::optional<qint64> currentPosition,
              bool flashes);
    void navigateAndJump(const QString &page, qint64 sourceOffset, const std::optional<QString> &anchor,
                         std::optional<qint64> currentPosition);
    // Brings the page back to a position it was left at (a restored window): a jump
    // that records no history, places no caret and does not flash.
    void restorePosition(const QString &page, qint64 sourceOffset);
    void goBack(const DocumentationTree &tree, std::optional<qint64> currentPosition);
    void goForward(const DocumentationTree &tree, std::optional<qint64> currentPosition);
    bool canGoBack(const DocumentationTree &tree) const;
    bool canGoForward(const DocumentationTree &tree) const;
    void revealSelection();
    void applyTree(const DocumentationTree &tree);
    void pageRenamed(const QString &oldID, const QString &newID);
    void addNewPage(const NewPage &page);
    std::optional<NewPage> newPageWithID(const std::optional<QString> &id) const;
    void removeNewPage(const QString &id);

    static bool resolves(const QString &page, const DocumentationTree &tree);
    // "a/b/c.md" -> {"a", "a/b"}.
    static QStringList ancestors(const QString &page);
    static QSet<QString> initialExpansion(const DocumentationTree &tree);

Q_SIGNALS:
    void selectionChanged();
    void expandedChanged();
    void starredCollapsedChanged();
    void newPagesChanged();
    void backStackChanged();
    void forwardStackChanged();
    void jumpRequestChanged();
    void revealRequestChanged();

private:
    template<typename T>
    void assign(T &field, const T &value, void (WindowNavigation::*signal)());
    void cancelPendingOpen();
    void insertAncestors(const QString &page);
    void pushBack(const HistoryEntry &entry);
    void issueJump(const QString &page, const std::optional<QString> &anchor, qint64 sourceOffset, bool placesCaret,
                   bool flashes);
    void applyHistoryEntry(const HistoryEntry &entry);
    std::optional<HistoryEntry> popResolvingEntry(QList<HistoryEntry> &stack, void (WindowNavigation::*signal)(),
                                                  const DocumentationTree &tree);

    Scheduler &m_scheduler;
    qint64 m_keyboardOpenDelay;
    ScheduledTimer m_pendingOpen;

    std::optional<QString> m_selection;
    QSet<QString> m_expanded;
    bool m_starredCollapsed = false;
    QList<NewPage> m_newPages;
    QList<HistoryEntry> m_backStack;
    QList<HistoryEntry> m_forwardStack;
    std::optional<JumpRequest> m_jumpRequest;
    qint64 m_jumpCount = 0;
    qint64 m_revealRequest = 0;
};

} // namespace Tarvel
