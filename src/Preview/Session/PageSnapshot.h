#pragma once

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageTextUpdate.h"
#include "Preview/Render/LinkResolver.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/RenderModel.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tarvel {

// What a page is rendered against: its folder, its file and the look of the text.
struct PageRenderSettings
{
    QUrl root;
    QString pageFile;
    bool offersTitleLine = false;
    std::optional<QString> titlePlaceholder;
    LinkResolver resolve;
    RenderModel::FileExists fileExists;
    PageStyle style;
    // Names the resolver: settings of one version resolve every destination alike.
    qint64 linksVersion = 0;
};

// One revision of a page, parsed once: its bytes, document, render blocks, the page
// text built from them and the page's Markdown habits. Immutable once made; shared
// by the edit cycle and the rules it asks.
struct PageSnapshot
{
    QByteArray bytes;
    qint64 revision = -1;
    std::shared_ptr<const MarkdownDocument> document;
    QList<RenderBlock> blocks;
    PageText pageText;
    HouseStyle houseStyle; // what editStyle follows
    PageEditing::Style editStyle;

    // Set by render: what the render of a later revision starts from.
    bool rendered = false;
    PageRenderSettings settings; // what it was rendered with
    QList<PageTextBlocks::Checkpoint> textCheckpoints;
    bool textWholeBuildOnly = true;
    // Where pageText differs from the page text of the snapshot it was rendered from
    // (UTF-16 units): [changedStart, changedEnd) here stands for [changedStart,
    // previousChangedEnd) there; the text around it is the same. Absent after a whole
    // render.
    struct TextChange
    {
        const PageSnapshot *from = nullptr;
        qsizetype changedStart = 0;
        qsizetype changedEnd = 0;
        qsizetype previousChangedEnd = 0;
    };
    std::optional<TextChange> textChange;

    // The page parsed, without blocks or page text: what the edit rules read. With
    // previous, a snapshot of an earlier revision, only the blocks that differ are
    // parsed again.
    static std::shared_ptr<const PageSnapshot> parse(const QByteArray &bytes, qint64 revision = -1,
                                                     const std::shared_ptr<const PageSnapshot> &previous = {});
    // The render of the bytes. The one entry through which the edit cycle and its
    // hosts render. With previous, a render of an earlier revision of the same page
    // with the same settings, only the blocks that differ are rendered again; the
    // result equals a whole render. document: bytes already parsed, when at hand.
    static std::shared_ptr<const PageSnapshot> render(const QByteArray &bytes, qint64 revision,
                                                      const PageRenderSettings &settings,
                                                      const std::shared_ptr<const PageSnapshot> &previous = {},
                                                      std::shared_ptr<const MarkdownDocument> document = {});

    // Whether this render shows what one with settings would: rendered with the same
    // look, and each of its links resolving alike under both resolvers.
    bool isCurrentFor(const PageRenderSettings &settings) const;
};

} // namespace Tarvel
