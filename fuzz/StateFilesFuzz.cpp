#include "FuzzCheck.h"

#include "Tarvel/State/SessionFile.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/State/TableWidths.h"

using namespace Tarvel;

// Any bytes as each state file: the loaders never fail, and whatever they read is
// written and read back to the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const SessionFile session = SessionFile::load(bytes);
    FUZZ_CHECK(session.version == SessionFile::currentVersion, "session version");
    if (const auto written = SessionFile::jsonData(session.version, session.windows))
        FUZZ_CHECK(SessionFile::load(*written) == session, "session round trip");

    if (const auto starred = StarredPages::fromJson(bytes)) {
        const auto again = StarredPages::fromJson(StarredPages::jsonData(*starred));
        FUZZ_CHECK(again && *again == *starred, "starred pages round trip");
    }
    if (const auto tables = TableWidths::fromJson(bytes)) {
        const auto again = TableWidths::fromJson(TableWidths::jsonData(*tables));
        FUZZ_CHECK(again && *again == *tables, "table widths round trip");
    }
    return 0;
}
