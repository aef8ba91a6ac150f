/*
 * Helpers for PageInput's sources that tell media from other attachments and find the local file
 * behind one.
 */
#pragma once

#include "Preview/PageText/PageAttachment.h"

#include <QUrl>

#include <optional>

namespace Tarvel::PageInputSupport {

using Tag = PageAttachment::Content::Tag;

inline bool isMedia(const PageAttachment &attachment)
{
    const Tag tag = attachment.content.tag;
    return tag == Tag::image || tag == Tag::fileChip || tag == Tag::diagram;
}

// The local file of a medium, if any.
inline std::optional<QUrl> mediaFile(const PageAttachment &attachment)
{
    std::optional<QUrl> url;
    if (attachment.content.tag == Tag::image)
        url = attachment.content.image->url;
    else if (attachment.content.tag == Tag::fileChip)
        url = attachment.content.chip->url;
    // A web address gives no file, and neither does a diagram, as only images and file chips are
    // asked for a URL.
    if (url && url->isLocalFile())
        return url;
    return std::nullopt;
}

} // namespace Tarvel::PageInputSupport
