// Saves a page over and over until it is killed: the two versions alternate, each
// written with the hash of the other as the expected base. Arguments: the page and
// the files holding the two versions.
#include "Tarvel/Documents/CoordinatedPageWriter.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString path = QFile::decodeName(argv[1]);
    QFile first(QFile::decodeName(argv[2])), second(QFile::decodeName(argv[3]));
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes[2] = {first.readAll(), second.readAll()};
    // Tells the test that the loop starts now, so that its kill lands among the writes.
    std::fputc('r', stdout);
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        const QByteArray &next = bytes[(round + 1) % 2];
        const QByteArray &current = bytes[round % 2];
        const Tarvel::WriteResult result = Tarvel::CoordinatedPageWriter::writePageNow(
            next, path, Tarvel::CoordinatedPageWriter::hash(current), false);
        if (result.kind != Tarvel::WriteResult::Kind::saved) {
            std::fprintf(stderr, "write %u was not saved\n", round);
            return 1;
        }
    }
}
