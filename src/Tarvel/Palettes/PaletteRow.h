#pragma once

#include "Search/CharacterRange.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// One line of a palette.
struct PaletteRow
{
    struct Kind
    {
        enum class Tag { page, heading, text, header, command, newPage };
        Tag tag = Tag::header;
        QString page;   // page, heading and text rows
        QString anchor; // heading rows; empty when the heading has none
        qint64 offset = 0; // heading and text rows: UTF-8 byte offset in the page source

        static Kind pageRow(const QString &page) { return {Tag::page, page, {}, 0}; }
        static Kind heading(const QString &page, const QString &anchor, qint64 offset)
        {
            return {Tag::heading, page, anchor, offset};
        }
        static Kind text(const QString &page, qint64 offset) { return {Tag::text, page, {}, offset}; }
        static Kind header() { return {}; }
        static Kind command() { return {Tag::command, {}, {}, 0}; }
        static Kind newPage() { return {Tag::newPage, {}, {}, 0}; }
        friend bool operator==(const Kind &, const Kind &) = default;
    };

    QString id;
    Kind kind;
    QString title;
    QList<CharacterRange> matches; // user-perceived characters of `title` to emphasise
    QString detail;
    QString path;
    QString glyph;
    std::function<void()> perform; // command rows only

    bool isHeader() const { return kind.tag == Kind::Tag::header; }

    // Compares everything but `perform`.
    friend bool operator==(const PaletteRow &a, const PaletteRow &b)
    {
        return a.id == b.id && a.kind == b.kind && a.title == b.title && a.matches == b.matches
            && a.detail == b.detail && a.path == b.path && a.glyph == b.glyph;
    }
};

// A page the window showed before.
struct RecentPage
{
    QString id;
    QString title;
    QString location;
    QString file;
    friend bool operator==(const RecentPage &, const RecentPage &) = default;
};

// The first row that is not a header; none when there is none.
std::optional<qsizetype> firstSelectableRow(const QList<PaletteRow> &rows);

// The selection moved by `count` selectable rows, clamped to the first and last
// selectable rows, never wrapping. Without a selection a move down starts above the
// first row and a move up below the last.
std::optional<qsizetype> movedSelection(const QList<PaletteRow> &rows, std::optional<qsizetype> selection,
                                        qsizetype count);

} // namespace Tarvel
