#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/Render/RenderLink.h"
#include "Preview/Render/TextContainer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tarvel {

// Attribute keys of the page text: the platform's own and those that lead back to
// the page source.
namespace PageAttribute {
inline const QString font = QStringLiteral("NSFont");
inline const QString foregroundColor = QStringLiteral("NSColor");
inline const QString backgroundColor = QStringLiteral("NSBackgroundColor");
inline const QString paragraphStyle = QStringLiteral("NSParagraphStyle");
inline const QString link = QStringLiteral("NSLink");
inline const QString attachment = QStringLiteral("NSAttachment");
inline const QString toolTip = QStringLiteral("NSToolTip");
inline const QString strikethroughStyle = QStringLiteral("NSStrikethrough");
inline const QString underlineStyle = QStringLiteral("NSUnderline");
inline const QString underlineColor = QStringLiteral("NSUnderlineColor");
inline const QString baselineOffset = QStringLiteral("NSBaselineOffset");
inline const QString kern = QStringLiteral("NSKern");

inline const QString sourceBlock = QStringLiteral("TarvelSourceBlock");
inline const QString sourceOffset = QStringLiteral("TarvelSourceOffset");
inline const QString blockKey = QStringLiteral("TarvelBlockKey");
inline const QString container = QStringLiteral("TarvelContainer");
inline const QString inlineStyle = QStringLiteral("TarvelInline");
inline const QString atom = QStringLiteral("TarvelAtom");
inline const QString linkSource = QStringLiteral("TarvelLinkSource");
inline const QString externalLink = QStringLiteral("TarvelExternalLink");
inline const QString decoration = QStringLiteral("TarvelDecoration");
inline const QString decorationPosition = QStringLiteral("TarvelDecorationPosition");
inline const QString codeLine = QStringLiteral("TarvelCodeLine");
inline const QString anchor = QStringLiteral("TarvelAnchor");
inline const QString headingLevel = QStringLiteral("TarvelHeadingLevel");
inline const QString title = QStringLiteral("TarvelTitle");
inline const QString placeholder = QStringLiteral("TarvelPlaceholder");
inline const QString hint = QStringLiteral("TarvelHint");
inline const QString notePlaceholder = QStringLiteral("TarvelNotePlaceholder");
inline const QString taskChecked = QStringLiteral("TarvelTaskChecked");
inline const QString calloutTitle = QStringLiteral("TarvelCalloutTitle");
} // namespace PageAttribute

// Decoration position bits.
namespace DecorationPosition {
inline constexpr qint64 first = 1;
inline constexpr qint64 last = 2;
} // namespace DecorationPosition

// All runs of one container share one box; edits change the box in place so the
// text keeps pointing at the current source bytes. The box holds its container as an
// immutable shared value (a render block's, as built) and a byte shift applied on
// read, so moving a box changes a number and boxes share their containers. Code that
// changes a box in place calls noteContainersChanged() afterwards.
// Boxes of one text that move together: shifting the group moves each of them.
struct ContainerShiftGroup
{
    qint64 shift = 0;
};

class TextContainerBox : public AttributeObject
{
public:
    explicit TextContainerBox(TextContainer container) : m_held(std::move(container)) {}
    // held must hold a value; its offsets stand byteShift bytes before the page's.
    TextContainerBox(SharedOptional<TextContainer> held, qint64 byteShift)
        : m_held(std::move(held)), m_shift(byteShift)
    {
        Q_ASSERT(m_held);
    }

    // The container where it stands in the page.
    TextContainer container() const;
    ByteRange byteRange() const { return shifted(m_held->byteRange); }
    ByteRange blockRange() const { return shifted(m_held->blockRange); }
    // The fields the shift leaves alone, read in place (its ranges stand shift() bytes
    // off: read them through byteRange() and blockRange()).
    const TextContainer &held() const { return *m_held; }
    qint64 shift() const { return m_shift + groupShift(); }

    // A new box with the same container moved by byteShift; shares the container.
    std::shared_ptr<TextContainerBox> moved(qint64 byteShift) const
    {
        return std::make_shared<TextContainerBox>(m_held, shift() + byteShift);
    }
    void setContainer(TextContainer container)
    {
        m_held = std::move(container);
        m_shift = -groupShift();
    }
    void move(qint64 byteShift) { m_shift += byteShift; }
    // Holds what other holds, sharing its container.
    void takeContainerOf(const TextContainerBox &other)
    {
        m_held = other.m_held;
        m_shift = other.shift() - groupShift();
    }
    // Moves with group from now on (none: alone), standing where it stands.
    void joinGroup(std::shared_ptr<ContainerShiftGroup> group)
    {
        m_shift = shift() - (group ? group->shift : 0);
        m_group = std::move(group);
    }
    const ContainerShiftGroup *group() const { return m_group.get(); }
    // Whether both hold equal containers where they stand.
    bool holdsEqual(const TextContainerBox &other) const
    {
        if (byteRange() != other.byteRange() || blockRange() != other.blockRange())
            return false;
        return shift() == other.shift() ? m_held == other.m_held : container() == other.container();
    }
    // Whether both hold one container value (not merely equal ones).
    bool sharesContainerWith(const SharedOptional<TextContainer> &other) const { return m_held.sharesBoxWith(other); }
    bool sharesContainerWith(const TextContainerBox &other) const { return m_held.sharesBoxWith(other.m_held); }

private:
    qint64 groupShift() const { return m_group ? m_group->shift : 0; }
    ByteRange shifted(ByteRange range) const
    {
        const qint64 by = shift();
        return {range.start + by, range.end + by};
    }

    SharedOptional<TextContainer> m_held; // never empty
    qint64 m_shift = 0;
    std::shared_ptr<ContainerShiftGroup> m_group;
};

// Drops the offset lookups' indexes of every page text, which hold the containers'
// ranges as they were: after a box's container was changed in place.
void noteContainersChanged();

struct SourceOffsetBox : AttributeObject
{
    explicit SourceOffsetBox(qint64 offset) : offset(offset) {}
    const qint64 offset; // UTF-8 bytes
};

struct AtomBox : AttributeObject
{
    explicit AtomBox(QString source) : source(std::move(source)) {}
    const QString source;
};

struct LinkSourceBox : AttributeObject
{
    explicit LinkSourceBox(LinkSource source) : source(std::move(source)) {}
    const LinkSource source;
    bool isEqual(const AttributeObject *other) const;
};

// Drawn behind the paragraphs of a quote, callout or code block. One object per
// block: paragraphs of one block share it, and blocks are told apart by identity.
struct BlockDecoration : AttributeObject
{
    struct Kind
    {
        enum class Tag { callout, quote, code };
        Tag tag = Tag::quote;
        MarkdownBlock::AlertType callout = MarkdownBlock::AlertType::note;
        friend bool operator==(const Kind &a, const Kind &b)
        {
            return a.tag == b.tag && (a.tag != Tag::callout || a.callout == b.callout);
        }
    };
    Kind kind;
    qint64 group = 0;
    double indent = 0;
    double padding = 0;
    double gutter = 0;
    std::optional<FontDescriptor> numberFont;

    bool sameLook(const BlockDecoration &other) const
    {
        return kind == other.kind && indent == other.indent && padding == other.padding && gutter == other.gutter
            && numberFont == other.numberFont;
    }
};

// On every character of a callout's title line.
struct CalloutTitle : AttributeObject
{
    explicit CalloutTitle(MarkdownBlock::AlertType type) : type(type) {}
    const MarkdownBlock::AlertType type;
};

// One built page. A copy holds container boxes of its own, one for each box of the
// original (sharing its container value): edits that update or shift the boxes of
// one copy leave the other's as they are.
struct PageText
{
    AttributedText string;
    QList<RenderLink> links;     // "tarvel-link:" n indexes it
    QList<ByteRange> tasks;      // task markers' source ranges; "tarvel-task:" n indexes it
    QHash<qint64, QString> plainCode; // left empty by the builder

    PageText() = default;
    PageText(AttributedText string, QList<RenderLink> links, QList<ByteRange> tasks, QHash<qint64, QString> plainCode);
    PageText(const PageText &other);
    PageText &operator=(const PageText &other);
    PageText(PageText &&) noexcept = default;
    PageText &operator=(PageText &&) noexcept = default;
};

std::optional<qint64> linkIndexFromURL(const QUrl &url);
std::optional<qint64> taskIndexFromURL(const QUrl &url);

// The box offset of "TarvelSourceOffset" at a character.
std::optional<qint64> sourceOffsetAtCharacter(qsizetype index, const AttributedText &text);

// The character at which a source byte offset is shown; candidates are the text's
// container runs. The source length of a prefix of a run is what the edit model
// writes for it in the page's style: inline Markdown, or code lines with their
// prefixes. Logarithmically many such writes of the run.
std::optional<qsizetype> characterIndexForSourceOffset(qint64 offset, const PageEditing::Style &style,
                                                       const AttributedText &text);
// The inverse for characters of editable text: the source offset at which the
// character stands; absent outside containers.
std::optional<qint64> sourceOffsetForCharacterIndex(qsizetype index, const PageEditing::Style &style,
                                                    const AttributedText &text);

std::optional<qsizetype> characterIndexOfAnchor(const QString &anchor, const AttributedText &text);

std::optional<std::pair<RenderBlock::Table, PageAttachment::TableInfo>> findTableAttachment(qint64 ordinal,
                                                                                            const AttributedText &text);

} // namespace Tarvel
