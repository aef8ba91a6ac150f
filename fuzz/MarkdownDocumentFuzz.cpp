#include "MarkdownCore/MarkdownDocument.h"

#include <cstdio>
#include <cstdlib>

using namespace Tarvel;

// Any bytes: the spans re-assemble the page, blocks are ordered and in range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const MarkdownDocument document(page);
    const QString problem = document.checkInvariants();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "invariant broken: %s\n", qPrintable(problem));
        std::abort();
    }
    if (document.replacingBlocks({}) != page) {
        std::fprintf(stderr, "page does not re-assemble\n");
        std::abort();
    }
    return 0;
}
