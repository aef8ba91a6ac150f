#pragma once

#include "Platform/FileSystem.h"
#include "Tarvel/Documents/WriteResult.h"

#include <QByteArray>
#include <QFuture>
#include <QUrl>

#include <optional>

namespace Tarvel {

// Reads and writes whole page files for the page documents. Both calls do their
// file work away from the calling thread; their futures finish with the outcome.
class PageWriting
{
public:
    virtual ~PageWriting() = default;

    // The file's bytes exactly as stored, or the error that kept them from being read.
    virtual QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) = 0;

    // Writes bytes as the page's whole content, after the tests described with
    // CoordinatedPageWriter. expectedHash absent skips the conflict test; force skips
    // the existence and conflict tests (the locked tests still apply).
    virtual QFuture<WriteResult> writePage(const QByteArray &bytes, const QUrl &url,
                                           const std::optional<QByteArray> &expectedHash, bool force) = 0;
};

} // namespace Tarvel
