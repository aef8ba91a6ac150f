/*
 * Generates Markdown pages from a page number alone, so a benchmark can build the same folder
 * again without stored test data. A page's number seeds a small random generator, whose draws
 * choose sentence lengths, the number of examples and the words; a low draw picks a common word
 * from a list, a higher one is spelled out in syllables. Names come from the number without the
 * generator, so a page's heading, link, examples and file name agree. Writing a folder spreads the
 * pages over 40 groups.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>

namespace Tarvel::Bench {

// Small pages in the shape of a folder of command-line pages: a title, a quoted
// summary, and examples as list items each followed by a line of inline code. Every
// tenth page is in Russian and some words carry accents. Deterministic.
class CommandPages
{
public:
    static QByteArray page(int number)
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so large page numbers give a valid
        // seed too. Changing a constant changes the text of the pages.
        std::uint32_t seed = std::uint32_t(number) * 2654435761u + 12345u;
        auto next = [&seed](std::uint32_t bound) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so eight are dropped
            // before the remainder is taken. The result lies in 0 to bound - 1; bound must not be
            // zero.
            return (seed >> 8) % bound;
        };
        // Pages 3, 13, 23 and so on. Only the words of sentences and paths change; the command
        // name and the option stay as they are.
        const bool russian = number % 10 == 3;
        auto word = [&] {
            // Common words often, rare ones seldom.
            const std::uint32_t pick = next(4) == 0 ? next(3000) : next(60);
            return russian ? russianWord(pick) : englishWord(pick);
        };
        auto sentence = [&](int words) {
            QByteArray text;
            for (int i = 0; i < words; ++i) {
                if (i > 0)
                    text += ' ';
                text += word();
            }
            return text;
        };
        QByteArray out = "# " + commandName(number) + "\n\n";
        out += "> " + sentence(6 + int(next(6))) + ".\n";
        out += "> " + sentence(4 + int(next(8))) + ".\n";
        out += "> More information: <https://example.org/" + commandName(number) + ">.\n\n";
        // Three to eight examples.
        for (int example = 3 + int(next(6)); example > 0; --example) {
            out += "- " + sentence(4 + int(next(7))) + ":\n\n";
            out += "`" + commandName(number) + " --" + englishWord(next(60)) + " {{path/to/" + word() + "}}`\n\n";
        }
        return out;
    }

    static QByteArray commandName(int number)
    {
        // The number at the end keeps names distinct even where the syllables repeat. Page 1 gives
        // 7919: remainder 19 is "wi", then 395 leaves 15, "nim", so the name is "winim1".
        return syllables(std::uint32_t(number) * 7919u, 2) + QByteArray::number(number);
    }

    // Writes pages [0, count) as DIR/<group>/<name>.md; false on a failed write.
    static bool write(const QString &folder, int count)
    {
        for (int number = 0; number < count; ++number) {
            // Pages 1, 41 and 81 share group-1. mkpath also succeeds when the folder exists, so it
            // can be called for each page.
            const QString dir = QStringLiteral("%1/group-%2").arg(folder).arg(number % 40);
            if (!QDir().mkpath(dir))
                return false;
            QFile file(QStringLiteral("%1/%2.md").arg(dir, QString::fromLatin1(commandName(number))));
            const QByteArray bytes = page(number);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }

    static QByteArray englishWord(std::uint32_t pick)
    {
        static const char *const common[] = {
            "file",    "directory", "archive", "print",   "create",  "remove",   "list",   "show",    "version",
            "command", "path",      "output",  "input",   "user",    "network",  "process", "compress", "extract",
            "verbose", "the",       "a",       "to",      "of",      "and",      "in",     "with",    "from",
            "for",     "specific",  "current", "given",   "all",     "files",    "using",  "display", "set",
            "start",   "stop",      "server",  "package", "install", "update",   "search", "name",    "new",
            "run",     "default",   "mode",    "option",  "config",  "résumé",   "café",   "naïve",   "port",
            "system",  "service",   "image",   "text",    "line",    "recursively"};
        if (pick < sizeof common / sizeof *common)
            return common[pick];
        // Two to four syllables: 61 gives 2 + 1 = 3 of them, "ko", "zen" and "ba".
        return syllables(pick, 2 + pick % 3);
    }

    static QByteArray russianWord(std::uint32_t pick)
    {
        static const char *const common[] = {"файл",   "каталог", "архив",  "показать", "создать", "удалить",
                                             "список", "команда", "путь",   "вывод",    "ввод",    "сеть",
                                             "процесс", "версия", "пакет",  "ёлка",     "и",       "в"};
        if (pick < sizeof common / sizeof *common)
            return common[pick];
        static const char *const parts[] = {"ка", "ро", "ми", "ст", "ан", "ов", "ер", "ли", "на", "то"};
        QByteArray word;
        // Decimal digits, lowest first: 18 gives 8, 1, 0 and so "нарока". Three digits are used,
        // so built words repeat for picks 1000 apart.
        for (std::uint32_t i = 0, p = pick; i < 3; ++i, p /= 10)
            word += parts[p % 10];
        return word;
    }

private:
    // Reads pick as a number in base 20, lowest digit first, one syllable a digit. Once the digits
    // run out, the rest are zeros and add "ba".
    static QByteArray syllables(std::uint32_t pick, std::uint32_t count)
    {
        static const char *const parts[] = {"ba", "ko", "ri", "zen", "tu", "mal", "fo", "quo", "dex", "ly",
                                            "pra", "sin", "vor", "ga", "hu", "nim", "ost", "el", "cra", "wi"};
        QByteArray word;
        for (std::uint32_t i = 0, p = pick; i < count; ++i, p /= 20)
            word += parts[p % 20];
        return word;
    }
};

} // namespace Tarvel::Bench
