#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/RenderLink.h"
#include "Preview/Render/TextContainer.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <new>
#include <optional>
#include <ostream>

namespace Tarvel {

// One rendered block of a page. Plain values: kinds hold their payload behind an
// immutable shared box, so copies are cheap and behave as values. Each tag's box
// holds only that tag's fields; a title's or a paragraph's runs, the most common
// payload, are held in the kind itself (a list shares its elements as a box would).
struct RenderBlock
{
    struct ListItem;
    struct Table;
    struct Image;
    struct FileChip;
    struct Labelled;
    struct Footnote;
    struct TitleLine;
    struct CodePosition;

    class Kind
    {
    public:
        enum class Tag {
            title,
            titleLine,
            heading,
            paragraph,
            list,
            quote,
            callout,
            code,
            table,
            image,
            imageRow,
            chipRow,
            fileChip,
            labelled,
            footnotes,
            divider,
        };

        Kind() : m_payload() {}
        Kind(const Kind &other) : m_tag(other.m_tag)
        {
            if (holdsRuns())
                new (&m_runs) QList<InlineRun>(other.m_runs);
            else
                new (&m_payload) std::shared_ptr<const void>(other.m_payload);
        }
        Kind(Kind &&other) noexcept : m_tag(other.m_tag)
        {
            if (holdsRuns())
                new (&m_runs) QList<InlineRun>(std::move(other.m_runs));
            else
                new (&m_payload) std::shared_ptr<const void>(std::move(other.m_payload));
        }
        Kind &operator=(const Kind &other)
        {
            if (this != &other) {
                Kind copy(other);
                destroy();
                new (this) Kind(std::move(copy));
            }
            return *this;
        }
        Kind &operator=(Kind &&other) noexcept
        {
            if (this != &other) {
                destroy();
                new (this) Kind(std::move(other));
            }
            return *this;
        }
        ~Kind() { destroy(); }
        static Kind title(QList<InlineRun> runs);
        static Kind titleLine(TitleLine line);
        static Kind heading(qint64 level, std::optional<QString> anchor, QList<InlineRun> runs);
        static Kind paragraph(QList<InlineRun> runs);
        static Kind list(bool ordered, qint64 start, QList<ListItem> items);
        static Kind quote(QList<Kind> content);
        static Kind callout(MarkdownBlock::AlertType type, QList<Kind> content);
        static Kind code(std::optional<QString> language, QString text, CodePosition editable);
        static Kind table(Table table);
        // The same with the run texts left where they are: for a table made mostly of
        // the cells of another table's kind, whose texts already share a buffer.
        static Kind tableKeepingTexts(Table table);
        static Kind image(Image image);
        static Kind imageRow(QList<Image> images);
        static Kind chipRow(QList<FileChip> chips);
        static Kind fileChip(FileChip chip);
        static Kind labelled(Labelled labelled);
        static Kind footnotes(QList<Footnote> footnotes);
        static Kind divider();

        Tag tag() const { return m_tag; }
        bool is(Tag tag) const { return m_tag == tag; }

        // Each accessor gives its field's default for the tags without it.
        // title, heading, paragraph
        const QList<InlineRun> &runs() const;
        // heading
        qint64 level() const;
        const std::optional<QString> &anchor() const;
        // list
        bool ordered() const;
        qint64 start() const;
        const QList<ListItem> &items() const;
        // quote, callout
        const QList<Kind> &content() const;
        MarkdownBlock::AlertType alert() const;
        // code
        const std::optional<QString> &language() const;
        const QString &text() const;
        const CodePosition &editable() const;
        // the other payloads
        const TitleLine &titleLineValue() const;
        const Table &tableValue() const;
        const Image &imageValue() const;
        const QList<Image> &images() const;
        const QList<FileChip> &chips() const;
        const FileChip &fileChipValue() const;
        const Labelled &labelledValue() const;
        const QList<Footnote> &footnoteList() const;

        friend bool operator==(const Kind &a, const Kind &b);

    private:
        Kind(Tag tag, std::shared_ptr<const void> payload) : m_tag(tag), m_payload(std::move(payload)) {}
        Kind(Tag tag, QList<InlineRun> &&runs) : m_tag(tag), m_runs(std::move(runs)) {}
        bool holdsRuns() const { return m_tag == Tag::title || m_tag == Tag::paragraph; }
        void destroy() noexcept
        {
            if (holdsRuns())
                m_runs.~QList<InlineRun>();
            else
                m_payload.~shared_ptr<const void>();
        }
        template<class T>
        const T *as() const
        {
            return static_cast<const T *>(m_payload.get());
        }
        Tag m_tag = Tag::divider;
        union {
            // title, paragraph: the runs.
            QList<InlineRun> m_runs;
            // The other tags: the box of the tag's payload type (see RenderTypes.cpp);
            // none for a divider.
            std::shared_ptr<const void> m_payload;
        };
    };

    // An editable line with a placeholder standing for a missing or empty title.
    struct TitleLine
    {
        QString placeholder;
        std::optional<QString> hint;
        TextContainer container;
        // The container takes no part.
        friend bool operator==(const TitleLine &a, const TitleLine &b)
        {
            return a.placeholder == b.placeholder && a.hint == b.hint;
        }
    };

    struct CodePosition
    {
        SharedOptional<TextContainer> container; // kind code; absent when not editable in place
        // Any two are equal: code kinds compare by language and text.
        friend bool operator==(const CodePosition &, const CodePosition &) { return true; }
    };

    struct ListItem
    {
        std::optional<bool> checked; // absent for a plain item
        QList<Kind> content;
        std::optional<ByteRange> taskMarker; // the check character between the brackets
        SharedOptional<TextContainer> emptyContainer;
        friend bool operator==(const ListItem &, const ListItem &) = default;
    };

    struct Table
    {
        enum class Alignment { leading, center, trailing };
        QList<Alignment> alignments;
        QList<QList<InlineRun>> header;
        QList<QList<QList<InlineRun>>> rows;
        // The page offsets in the cells' text containers stand shift bytes before the
        // cells' place in the page, a body row's offsets rowShifts[row] bytes more
        // (none where rowShifts is empty): moving the table, or the rows after an
        // edit, changes these alone and shares the runs.
        qint64 shift = 0;
        QList<qint64> rowShifts;

        qint64 headerShift() const { return shift; }
        qint64 rowShift(qsizetype row) const
        {
            return shift + (row >= 0 && row < rowShifts.size() ? rowShifts[row] : 0);
        }
        // A cell's runs with their offsets where the cell stands in the page: row 0
        // is the header, row r body row r - 1. None outside the table.
        std::optional<QList<InlineRun>> placedCell(qint64 row, qint64 column) const;
        // The table with every shift applied to its runs, shift and rowShifts zero.
        Table placed() const;
        // runs with their containers moved by by; runs that shared a container share
        // the moved one.
        static QList<InlineRun> movedRuns(QList<InlineRun> runs, qint64 by);

        // Equal runs are equal wherever they stand: the shifts take no part.
        friend bool operator==(const Table &a, const Table &b)
        {
            return a.alignments == b.alignments && a.header == b.header && a.rows == b.rows;
        }
    };

    struct Image
    {
        QString destination;         // as written
        std::optional<QUrl> url;     // the file inside the documentation folder
        bool isRemote = false;
        QString alt;
        std::optional<QString> caption;
        ImageMarkdown::Width width;
        bool isMissing = false;
        std::optional<qint64> offset; // from the start of its top-level block

        double displayWidth(double available, std::optional<double> natural) const;
        QString fileName() const;
        friend bool operator==(const Image &, const Image &) = default;
    };

    struct FileChip
    {
        QUrl url;
        QString name;
        RenderLink link;
        std::optional<qint64> offset; // from the start of its top-level block
        friend bool operator==(const FileChip &, const FileChip &) = default;
    };

    struct Labelled
    {
        struct Kind
        {
            enum class Tag { frontMatter, html, comment };
            Tag tag = Tag::comment;
            qint64 count = 0; // frontMatter: fields; html: lines

            static Kind frontMatter(qint64 fields) { return {Tag::frontMatter, fields}; }
            static Kind html(qint64 lines) { return {Tag::html, lines}; }
            static Kind comment() { return {}; }
            // The localised title of the box.
            QString caption() const;
            friend bool operator==(const Kind &, const Kind &) = default;
        };
        Kind kind;
        friend bool operator==(const Labelled &, const Labelled &) = default;
    };

    struct Footnote
    {
        qint64 number = 0;
        QString label;
        QList<InlineRun> runs;
        friend bool operator==(const Footnote &, const Footnote &) = default;
    };

    std::optional<qint64> sourceID; // the top-level MarkdownBlock's id
    Kind kind;
    std::optional<qint64> sourceOffset; // that block's start offset
    // The page offsets inside kind (text containers, task markers, table cells) stand
    // kindShift bytes before the block's place in the page: an update moves a kept
    // block by changing this alone and shares its kind. Zero after a whole build.
    qint64 kindShift = 0;

    // kind with kindShift applied, and a table's own shifts: offsets where the block
    // stands now.
    Kind placedKind() const;

    // Compares the placed kinds.
    friend bool operator==(const RenderBlock &a, const RenderBlock &b);
};

std::ostream &operator<<(std::ostream &out, RenderBlock::Kind::Tag tag);
void PrintTo(const RenderBlock::Kind &kind, std::ostream *out);
void PrintTo(const RenderBlock &block, std::ostream *out);

} // namespace Tarvel

// Shared boxes and implicitly shared lists, none pointing back at their holder: lists
// of kinds, items and blocks grow and shift by moving bytes.
Q_DECLARE_TYPEINFO(Tarvel::RenderBlock::Kind, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Tarvel::RenderBlock::ListItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Tarvel::RenderBlock, Q_RELOCATABLE_TYPE);
