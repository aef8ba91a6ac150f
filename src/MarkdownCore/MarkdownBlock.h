#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <ostream>

namespace Tarvel {

// One block of a page: its kind, its byte range in the page bytes and its nested
// blocks. Only list, listItem, quote and alert blocks have children. Copies share
// their children; destruction and comparison do not recurse, so deeply nested
// pages cost no stack.
struct MarkdownBlock
{
    // One byte each, as the tags below: a page holds a block for every paragraph, list
    // item, quote and the like, so a block's kind is kept small.
    enum class HeadingStyle : quint8 { atx, setext };
    enum class AlertType : quint8 { note, tip, important, warning, caution };

    static const std::array<AlertType, 5> &allAlertTypes();
    static QString rawValue(AlertType type);
    // Exact, case-sensitive match of "NOTE", "TIP", "IMPORTANT", "WARNING", "CAUTION".
    static std::optional<AlertType> alertTypeFromRaw(const QString &text);

    struct ListKind
    {
        enum class Tag : quint8 { bullet, ordered, task };
        Tag tag = Tag::bullet;
        char marker = '-';    // bullet, task: "-", "*" or "+"
        char delimiter = '.'; // ordered: "." or ")"
        int start = 1;        // ordered

        static ListKind bullet(char marker) { return {Tag::bullet, marker, '.', 1}; }
        static ListKind ordered(int start, char delimiter) { return {Tag::ordered, '-', delimiter, start}; }
        static ListKind task(char marker) { return {Tag::task, marker, '.', 1}; }

        friend bool operator==(const ListKind &, const ListKind &) = default;
    };

    // The kind with its payload; only the fields of the tag are meaningful, and the
    // factories leave the others at their defaults so equality stays structural.
    struct Kind
    {
        enum class Tag : quint8 {
            heading,
            list,
            listItem,
            alert,
            fencedCode,
            footnoteDefinition,
            frontMatter,
            paragraph,
            quote,
            indentedCode,
            table,
            divider,
            htmlBlock,
            htmlComment,
            linkReferenceDefinitions,
            unknown,
            raw,
        };
        // The small fields first, so that they share words: 32 bytes rather than 96.
        Tag tag = Tag::unknown;
        HeadingStyle style = HeadingStyle::atx;       // heading
        AlertType alert = AlertType::note;            // alert
        char fence = '`';                             // fencedCode
        std::optional<bool> checked;                  // listItem
        int level = 0;                                // heading
        int length = 0;                               // fencedCode
        ListKind list;                                // list
        // The one text a kind carries (no tag has both), boxed, a pointer wide: most
        // blocks carry none.
        class Text
        {
        public:
            Text() = default;
            Text(const Text &other) : m_text(other.m_text ? std::make_unique<QString>(*other.m_text) : nullptr) {}
            Text(Text &&) noexcept = default;
            Text &operator=(const Text &other)
            {
                if (this != &other)
                    m_text = other.m_text ? std::make_unique<QString>(*other.m_text) : nullptr;
                return *this;
            }
            Text &operator=(Text &&) noexcept = default;
            // An empty text takes no box, so equal texts compare equal however set.
            Text &operator=(QString text)
            {
                m_text = text.isEmpty() ? nullptr : std::make_unique<QString>(std::move(text));
                return *this;
            }
            const QString &get() const
            {
                static const QString none;
                return m_text ? *m_text : none;
            }
            friend bool operator==(const Text &a, const Text &b) { return a.get() == b.get(); }

        private:
            std::unique_ptr<QString> m_text;
        };
        Text text;                                    // fencedCode: info; footnoteDefinition: label

        static Kind heading(int level, HeadingStyle style);
        static Kind makeList(ListKind list);
        static Kind listItem(std::optional<bool> checked);
        static Kind makeAlert(AlertType type);
        static Kind fencedCode(char fence, int length, QString info);
        static Kind footnoteDefinition(QString label);
        static Kind plain(Tag tag)
        {
            Kind kind;
            kind.tag = tag;
            return kind;
        }

        const QString &info() const { return text.get(); }  // fencedCode
        const QString &label() const { return text.get(); } // footnoteDefinition

        bool is(Tag t) const { return tag == t; }
        friend bool operator==(const Kind &, const Kind &) = default;
    };

    int id = -1; // unique in its document, numbered depth first in pre-order from 0
    Kind kind;
    ByteRange range;
    QList<MarkdownBlock> children;

    MarkdownBlock() = default;
    MarkdownBlock(int id, Kind kind, ByteRange range, QList<MarkdownBlock> children = {});
    MarkdownBlock(const MarkdownBlock &) = default;
    MarkdownBlock(MarkdownBlock &&) noexcept = default;
    MarkdownBlock &operator=(const MarkdownBlock &) = default;
    MarkdownBlock &operator=(MarkdownBlock &&) noexcept = default;
    ~MarkdownBlock();

    // Footnote definitions, front matter, HTML, reference definitions, unknown and
    // raw blocks are shown and kept byte for byte.
    bool isVerbatim() const;

    friend bool operator==(const MarkdownBlock &a, const MarkdownBlock &b);
};

std::ostream &operator<<(std::ostream &out, MarkdownBlock::Kind::Tag tag);
std::ostream &operator<<(std::ostream &out, const MarkdownBlock::Kind &kind);
std::ostream &operator<<(std::ostream &out, const MarkdownBlock &block);

} // namespace Tarvel
