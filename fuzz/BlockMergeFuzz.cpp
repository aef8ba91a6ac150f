#include "FuzzCheck.h"

#include "Sync/BlockMerge.h"

#include <QHash>
#include <QSet>

using namespace Tarvel;

namespace {

QByteArray joined(const QList<BlockMerge::Unit> &units)
{
    QByteArray bytes;
    for (const BlockMerge::Unit &unit : units)
        bytes += unit.bytes;
    return bytes;
}

} // namespace

// Three versions split at the first two 0x01 bytes (base, disk, mine): the units of
// each re-assemble it; taking nothing gives the base with conflicts undecided, taking
// every change and mine for every conflict gives mine when disk equals the base.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\x01');
    const QByteArray base = parts.value(0);
    const QByteArray disk = parts.value(1, base);
    const QByteArray mine = parts.value(2, disk);
    const BlockMerge merge = BlockMerge::build(base, disk, mine);
    FUZZ_CHECK(joined(merge.base) == base, "base units");
    FUZZ_CHECK(joined(merge.disk) == disk, "disk units");
    FUZZ_CHECK(joined(merge.mine) == mine, "mine units");
    FUZZ_CHECK(BlockMerge::joinPieces(merge.merged({}, {})) == base, "nothing taken");

    QSet<QString> all;
    for (const BlockMerge::Change &change : merge.changes)
        all.insert(change.id);
    QHash<QString, BlockMerge::Resolution> mineEverywhere;
    for (const BlockMerge::Conflict &conflict : merge.conflicts)
        mineEverywhere.insert(conflict.id, BlockMerge::Resolution::makeMine());
    const QByteArray result = BlockMerge::joinPieces(merge.merged(all, mineEverywhere));
    if (disk == base)
        FUZZ_CHECK(result == mine, "disk unchanged");
    if (mine == base)
        FUZZ_CHECK(result == disk, "mine unchanged");
    return 0;
}
