#pragma once

#include "Preview/Editing/PageEditing.h"
#include "Preview/Links/LinkTargets.h"
#include "Preview/Render/RenderLink.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <utility>

namespace Tarvel {

// The state of one link popover, from its opening to its commit or cancel: where a
// commit writes, the search over the page's link candidates, the link text and, for
// an existing link, its description. Ranges and offsets are characters (UTF-16 units)
// of the page view's text. Every field notifies through its own signal only when it
// changes. Main thread only.
class LinkEditorModel final : public QObject
{
    Q_OBJECT
public:
    using CharacterRange = PageEditing::CharacterRange;

    enum class Mode { search, card, editText };

    // Where a commit writes.
    struct Target
    {
        enum class Kind {
            selection,   // the selected characters become a link
            caret,       // a new link at range.location
            brackets,    // the typed "[[" over range is replaced by a link
            destination, // the link over range gets a new destination, its text stays
        };
        Kind kind = Kind::caret;
        CharacterRange range;

        static Target selection(CharacterRange range) { return {Kind::selection, range}; }
        static Target caret(qsizetype offset) { return {Kind::caret, {offset, 0}}; }
        static Target brackets(CharacterRange range) { return {Kind::brackets, range}; }
        static Target destination(CharacterRange range) { return {Kind::destination, range}; }
        friend bool operator==(const Target &, const Target &) = default;
    };

    // One result row.
    struct Item
    {
        enum class Kind { page, heading, file, web };
        Kind kind = Kind::page;
        QString id;
        QString title;
        QString subtitle;
        QString destination; // what a commit writes
        QString linksTo;     // the target's full name
        QString defaultText; // the link text when none is typed
        friend bool operator==(const Item &, const Item &) = default;
    };

    struct Section
    {
        QString title; // empty for the web address
        QList<Item> items;
        friend bool operator==(const Section &, const Section &) = default;
    };

    // An existing link as the page shows it.
    struct LinkInfo
    {
        // The link's characters; {notFound, 0} for a link inside a table cell.
        CharacterRange range;
        QString text;
        QString title;    // what the link points to, in words
        QString subtitle; // the kind of target, or the link's problem
        bool isBroken = false;
        bool isReference = false; // not written as [text](destination)
        std::optional<RenderLink> target;
        friend bool operator==(const LinkInfo &, const LinkInfo &) = default;
    };

    static constexpr qsizetype notFound = -1;

    // A new link: search mode, the sections of the empty query built at once.
    LinkEditorModel(Target target, LinkTargets targets, QString text, QObject *parent = nullptr);
    // An existing link: its card, no sections until it turns to search.
    LinkEditorModel(LinkInfo link, LinkTargets targets, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const Target &target() const { return m_target; }
    void setTarget(Target target);
    const LinkTargets &targets() const { return m_targets; }
    const QString &query() const { return m_query; }
    // A different query searches again and highlights the first row.
    void setQuery(const QString &query);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const QString &originalText() const { return m_originalText; }
    const QList<Section> &sections() const { return m_sections; }
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);
    const std::optional<LinkInfo> &link() const { return m_link; }

    void rebuildSections();
    // Every row of every section, in order.
    QList<Item> items() const;
    std::optional<Item> highlightedItem() const;
    // Moves the highlight by delta, kept within the rows; nothing without rows.
    void moveHighlight(int delta);
    // The destination and link text a commit writes: the trimmed typed text, else the
    // row's default text. None without a highlighted row.
    std::optional<std::pair<QString, QString>> chosenLink() const;
    QString placeholder() const;
    QStringList hints() const;

    // The sections for a query, as rebuildSections() makes them.
    static QList<Section> sectionsFor(const QString &query, const LinkTargets &targets);

    // An existing link described for its card: what it points to (looked up in
    // targets) and whether it is broken or written as a reference.
    static LinkInfo describe(CharacterRange range, const QString &text, const std::optional<QString> &suffix,
                             const std::optional<RenderLink> &link, const LinkTargets &targets);
    // Title, subtitle and broken flag only.
    struct Description
    {
        QString title;
        QString subtitle;
        bool isBroken = false;
    };
    static Description describeTarget(const std::optional<RenderLink> &link, const QString &text,
                                      const LinkTargets &targets);
    // Not the inline form "](destination)": a reference, a shortcut, or no suffix.
    static bool isReference(const std::optional<QString> &suffix);

Q_SIGNALS:
    void modeChanged();
    void targetChanged();
    void queryChanged();
    void textChanged();
    void sectionsChanged();
    void highlightedChanged();

private:
    Mode m_mode = Mode::search;
    Target m_target;
    LinkTargets m_targets;
    QString m_query;
    QString m_text;
    QString m_originalText;
    QList<Section> m_sections;
    int m_highlighted = 0;
    std::optional<LinkInfo> m_link;
};

void PrintTo(const LinkEditorModel::Item &item, std::ostream *out);

} // namespace Tarvel
