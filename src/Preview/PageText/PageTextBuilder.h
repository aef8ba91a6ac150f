#pragma once

#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/Render/RenderBlock.h"

#include <QHash>
#include <QList>

#include <array>
#include <memory>
#include <vector>
#include <optional>

namespace Tarvel {

namespace PageTextSupport {
class RunBoxes;
}

// The state of one build of a page text from render blocks. Main thread only.
class PageTextBuilder
{
public:
    static PageText build(const QList<RenderBlock> &blocks, const PageStyle &style);

    explicit PageTextBuilder(PageStyle style) : style(std::move(style)) {}
    PageTextBuilder(const PageTextBuilder &) = delete;
    PageTextBuilder &operator=(const PageTextBuilder &) = delete;

    // Sizes the output for the blocks of a whole page, appended next, and makes
    // their source offset boxes in one allocation.
    void prepareFor(const QList<RenderBlock> &blocks);
    void appendBlock(const RenderBlock &block);
    bool renderDiagramBlock(const RenderBlock &block);
    // endsPage: the text built so far ends the page (its last line break goes).
    void finishPageText(bool endsPage = true);

    void renderBlock(const RenderBlock::Kind &kind, qint64 depth, const std::shared_ptr<BlockDecoration> &decoration);
    void renderList(bool ordered, qint64 start, const QList<RenderBlock::ListItem> &items, qint64 depth,
                    const std::shared_ptr<BlockDecoration> &decoration);
    AttributedText taskCheckbox(bool done) const;
    void renderCalloutTitle(MarkdownBlock::AlertType type, const std::shared_ptr<BlockDecoration> &decoration,
                            double indent);
    void decorateAttachmentBlock(const std::shared_ptr<BlockDecoration> &decoration, const RenderBlock::Kind &kind,
                                 qsizetype start);
    // Appends the runs, with their attributes, and a line break in lineBreakFont (a
    // font value) to the end of the output. baseFont: a StyleFont; color: a Color value.
    void appendInlineRuns(const QList<InlineRun> &runs, int baseFont, const AttributeValue &color, bool struckThrough,
                          const AttributeValue &lineBreakFont);
    void renderCodeBlock(const std::optional<QString> &language, const QString &text,
                         const RenderBlock::CodePosition &editable, double indent);
    std::shared_ptr<BlockDecoration> makeCodeDecoration(double indent);
    void renderImageParagraph(const std::shared_ptr<PageAttachment> &attachment, bool centred, double indent,
                              double spacing);
    void renderImageRow(const QList<RenderBlock::Image> &images, double indent);
    void registerDiagramSlot(PageAttachment &attachment);

    // Extra spacing after a line that holds only footnote marks (0 without a measurer).
    static double footnoteMarkCompensation(const FontDescriptor &font, double lineHeightMultiple);

    PageStyle style;
    AttributedText output;
    QList<RenderLink> links;
    QList<ByteRange> tasks;
    qint64 decorationGroup = 0;
    std::shared_ptr<TextContainerBox> lastContainer;
    qint64 tableCount = 0;
    QHash<QString, qint64> diagramPlaces;
    qint64 itemDepth = 0;
    std::optional<AttributedText> pendingMarker;
    std::optional<QString> lastHeading;

private:
    // Characters and attributes onto the end of the output.
    void appendText(const QString &text) { m_write.append(text); }
    void put(const QString &key, const AttributeValue &value, qsizetype start, qsizetype end)
    {
        m_write.set(key, value, start, end);
    }
    // Many runs of a key at once: values[range.value] over each range, in order.
    template<typename Values, typename Ranges>
    void putEach(const QString &key, const Values &values, const Ranges &ranges)
    {
        m_write.setEach(key, std::span<const AttributeValue>(std::data(values), std::size(values)),
                        std::span<const AttributedText::Writer::ValueRange>(std::data(ranges), std::size(ranges)));
    }
    // For a value the key holds nowhere yet: an object just made, a new link's number.
    void putNew(const QString &key, AttributeValue &&value, qsizetype start, qsizetype end)
    {
        m_write.setNew(key, std::move(value), start, end);
    }
    // The attribute value of a paragraph style: one box per distinct style of a build.
    const AttributeValue &paragraphValue(const ParagraphStyle &paragraph);

    // The box of the container: the last one made while the containers are equal.
    const std::shared_ptr<TextContainerBox> &boxFor(const SharedOptional<TextContainer> &container);
    // One run of appendInlineRuns; some of its values are held (see HeldRuns).
    void appendInlineRun(const InlineRun &run, int baseFont, const AttributeValue &color, bool struckThrough);
    // A value that inline runs written one after another take, held back while they
    // take it and set once for all of them: what setting it run by run gives.
    struct HeldValue
    {
        const AttributeValue *value = nullptr; // a value the builder keeps for the build
        qsizetype start = 0;
        qsizetype end = 0;
    };
    struct HeldRuns
    {
        HeldValue font;
        HeldValue color;
        HeldValue background;
        HeldValue strikethrough;
        HeldValue underline;
        qint64 inlineStyle = 0; // none held: 0, which is never set
        qsizetype inlineStart = 0;
        qsizetype inlineEnd = 0;
        std::shared_ptr<TextContainerBox> container;
        bool containerSet = false; // some run holds the container already
        qsizetype containerStart = 0;
        qsizetype containerEnd = 0;
    };
    void hold(HeldValue &held, const QString &key, const AttributeValue &value, qsizetype start, qsizetype end);
    void holdContainer(const std::shared_ptr<TextContainerBox> &box, qsizetype start, qsizetype end);
    // A container box over [start, end) at once, not held.
    void putContainer(const std::shared_ptr<TextContainerBox> &box, qsizetype start, qsizetype end);
    void setHeldFont();
    // Sets every held value: before anything else writes or reads their keys.
    void setHeldValues();
    // font: a StyleFont; color: a Color value.
    void textParagraph(const QList<InlineRun> &runs, int font, const AttributeValue &color, ParagraphStyle paragraph,
                       const std::shared_ptr<BlockDecoration> &decoration);
    void emptyLineContainer(const QList<InlineRun> &runs);
    void attachmentLine(const std::shared_ptr<PageAttachment> &attachment, double after, double indent);
    std::shared_ptr<PageAttachment> makeAttachment(PageAttachment::Content content) const;
    void takePendingMarker(PageAttachment &attachment);
    // One attachment of a row that began at rowStart; the first takes the pending marker.
    void appendRowAttachment(const std::shared_ptr<PageAttachment> &attachment, qsizetype rowStart);
    void endRow(const ParagraphStyle &paragraph, qsizetype rowStart);
    // The paragraph from start, where marked: its marker is already written there.
    void renderItemParagraph(const QList<InlineRun> &runs, qsizetype start, bool marked, double markerIndent,
                             double contentIndent, bool struck, const std::shared_ptr<BlockDecoration> &decoration);
    std::shared_ptr<AttributeObject> taskCheckboxSymbol(bool done) const;
    Color taskCheckboxColor(bool done) const;
    // The texts of task checkboxes, translated once per build.
    struct TaskTexts
    {
        QString done;
        QString notDone;
        QString markDone;
        QString markNotDone;
    };
    const TaskTexts &taskTexts() const;
    mutable std::optional<TaskTexts> m_taskTexts;

    // The style's fonts, and the fonts of styled runs by their base font, asked of
    // the font cache once per build (and again when the zoom changes), each with its
    // attribute value.
    enum StyleFont { bodyStyleFont, titleStyleFont, smallStyleFont, codeStyleFont, headingStyleFont };
    struct FontValue
    {
        double zoom = 0;
        FontDescriptor font;
        AttributeValue value;
    };
    // which: a StyleFont; a heading's is headingStyleFont + the level's font slot.
    const FontValue &styleFont(int which)
    {
        const std::optional<FontValue> &known = m_styleFonts[size_t(which)];
        return known && known->zoom == style.zoom ? *known : makeStyleFont(which);
    }
    const FontValue &makeStyleFont(int which);
    const FontDescriptor &bodyFont() { return styleFont(bodyStyleFont).font; }
    const AttributeValue &bodyFontValue() { return styleFont(bodyStyleFont).value; }
    static int headingFont(qint64 level);
    // flags: code 1, strong 2, emphasis 4, footnote 8.
    const FontValue &runFont(int baseFont, int flags);
    struct RunFont
    {
        int base = 0;
        int flags = 0;
        FontValue font;
    };
    std::array<std::optional<FontValue>, headingStyleFont + 5> m_styleFonts;
    std::vector<RunFont> m_runFonts;
    // The colours of runs as attribute values, for the style's appearance.
    struct RunColors
    {
        PageAppearance appearance;
        AttributeValue label;
        AttributeValue secondaryLabel;
        AttributeValue codeBackground;
        AttributeValue problemUnderline;
    };
    const RunColors &runColors()
    {
        return m_runColors && m_runColors->appearance == style.appearance ? *m_runColors : makeRunColors();
    }
    const RunColors &makeRunColors();
    std::optional<RunColors> m_runColors;
    // The colours of code as attribute values: the label's, then each token kind's.
    struct CodeColors
    {
        PageAppearance appearance;
        std::array<AttributeValue, 7> values;
    };
    const CodeColors &codeColors()
    {
        return m_codeColors && m_codeColors->appearance == style.appearance ? *m_codeColors : makeCodeColors();
    }
    const CodeColors &makeCodeColors();
    std::optional<CodeColors> m_codeColors;
    // The numbers of code lines as attribute values, 1 first; grown as blocks need.
    std::vector<AttributeValue> m_lineNumbers;
    struct CalloutFonts
    {
        double zoom = 0;
        AttributeValue title; // semibold
        AttributeValue lineBreak;
    };
    std::optional<CalloutFonts> m_calloutFonts;
    std::vector<std::pair<ParagraphStyle, AttributeValue>> m_paragraphValues; // the latest last
    std::optional<QList<double>> m_tabStops; // of the latest marked list item

    // The link of the run just rendered, so a link split over runs keeps one number.
    struct LastLink
    {
        SharedOptional<RenderLink> link;
        std::optional<qint64> bracketIndex;
        qint64 index = 0;
    };
    std::optional<LastLink> m_lastLink;
    HeldRuns m_held;
    // Whether a run holds lastContainer already.
    bool m_lastContainerSet = false;
    // The boxes of the runs being appended (see RunBoxes); null outside appendInlineRuns.
    std::shared_ptr<PageTextSupport::RunBoxes> m_runBoxes;
    // The source offset boxes of the blocks prepared for (see RunBoxes); null where
    // blocks are appended unprepared.
    std::shared_ptr<PageTextSupport::RunBoxes> m_blockBoxes;
    // Each block's source id and key over its characters, set when the text is
    // finished: one pass over each key's runs rather than a write per block.
    std::vector<AttributedText::Span> m_blockIDs;
    std::vector<AttributedText::Span> m_blockKeys;

    AttributedText::Writer m_write{output};
};

// Hash of a block kind consistent with its equality: the "TarvelBlockKey" value.
qint64 blockKeyOf(const RenderBlock::Kind &kind);

} // namespace Tarvel
