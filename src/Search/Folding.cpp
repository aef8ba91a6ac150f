#include "Search/Folding.h"

#include <algorithm>
#include <array>

namespace Tarvel::Search {

namespace {

QString foldWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const auto tag = QChar::decompositionTag(code);
        if (tag == QChar::Wide || tag == QChar::Narrow)
            out += QChar::decomposition(code);
        else
            out += QStringView(text).mid(i, length);
        i += length;
    }
    return out;
}

// Latin, Greek, Cyrillic and Armenian below U+0590, but for the combining marks among
// them: no such character has a wide form, decomposes to anything but itself or a base
// followed by non-spacing marks, or composes with its neighbour, so a text of them
// folds character by character.
bool foldsByCharacter(char16_t c)
{
    return c < 0x0590 && !(c >= 0x0300 && c <= 0x036F) && !(c >= 0x0483 && c <= 0x0489);
}

// The fold of each such character, made by the general path once.
const std::array<QString, 0x0590> &characterFolds()
{
    static const std::array<QString, 0x0590> folds = [] {
        std::array<QString, 0x0590> made;
        for (char16_t c = 0; c < 0x0590; ++c)
            if (foldsByCharacter(c))
                made[c] = foldByNormalizing(QString(QChar(c)));
        return made;
    }();
    return folds;
}

// The UTF-8 of each such character's fold, and the longest of them.
struct CharacterFoldBytes
{
    std::array<QByteArray, 0x0590> bytes;
    qsizetype longest = 0;
};

const CharacterFoldBytes &characterFoldBytes()
{
    static const CharacterFoldBytes folds = [] {
        CharacterFoldBytes made;
        const std::array<QString, 0x0590> &texts = characterFolds();
        for (std::size_t c = 0; c < texts.size(); ++c) {
            made.bytes[c] = texts[c].toUtf8();
            made.longest = std::max(made.longest, made.bytes[c].size());
        }
        return made;
    }();
    return folds;
}

} // namespace

void appendUtf8AndFold(QStringView text, QByteArray &utf8, QByteArray &folded)
{
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return foldsByCharacter(c.unicode()); })) {
        utf8.append(text.toUtf8());
        folded.append(fold(text.toString()).toUtf8());
        return;
    }
    // Below U+0590 every character takes one or two bytes.
    const CharacterFoldBytes &folds = characterFoldBytes();
    const qsizetype utf8Start = utf8.size(), foldedStart = folded.size();
    utf8.resize(utf8Start + 2 * text.size());
    folded.resize(foldedStart + std::max<qsizetype>(folds.longest, 1) * text.size());
    char *out = utf8.data() + utf8Start;
    char *foldOut = folded.data() + foldedStart;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = char(u);
            *foldOut++ = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
            continue;
        }
        *out++ = char(0xC0 | (u >> 6));
        *out++ = char(0x80 | (u & 0x3F));
        const QByteArray &bytes = folds.bytes[u];
        foldOut = std::copy(bytes.cbegin(), bytes.cend(), foldOut);
    }
    utf8.truncate(out - utf8.constData());
    folded.truncate(foldOut - folded.constData());
}

QString fold(const QString &text)
{
    // ASCII has no wide forms, decompositions or marks: folding lowers its letters.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return foldsByCharacter(c.unicode()); })) {
        const std::array<QString, 0x0590> &folds = characterFolds();
        QString out;
        out.reserve(text.size());
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80)
                out += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
            else
                out += folds[u];
        }
        return out;
    }
    return foldByNormalizing(text);
}

QString foldByNormalizing(const QString &text)
{
    const QString decomposed = foldWidth(text).normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            if (QChar::category(code) != QChar::Mark_NonSpacing) {
                stripped += c;
                stripped += decomposed[i + 1];
            }
            ++i;
            continue;
        }
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF) || c == QChar(0x1E9E))
            stripped += QLatin1String("ss");
        else
            stripped += c;
    }
    return stripped.toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace Tarvel::Search
