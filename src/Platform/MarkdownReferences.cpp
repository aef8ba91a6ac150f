#include "Platform/MarkdownReferences.h"

#include "Platform/MarkdownTree_p.h"

#include <QSet>

#include <algorithm>
#include <cmark-gfm.h>
#include <cmark-gfm/parser.h>
#include <cstring>
#include <numeric>

namespace Tarvel {

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The characters outside ASCII whose full case folding holds an ASCII letter
// (ß, İ, ŉ, ſ, ǰ, ẖ … ẚ, ẞ, the Kelvin sign, the ligatures ﬀ … ﬆ): a label written
// with one of them can match a definition whose label has none.
bool holdsFoldingToASCII(QByteArrayView text)
{
    const char *const sequences[] = {"\xC3\x9F", "\xC4\xB0", "\xC5\x89", "\xC5\xBF", "\xC7\xB0",
                                     "\xE1\xBA\x96", "\xE1\xBA\x97", "\xE1\xBA\x98", "\xE1\xBA\x99",
                                     "\xE1\xBA\x9A", "\xE1\xBA\x9E", "\xE2\x84\xAA", "\xEF\xAC\x80",
                                     "\xEF\xAC\x81", "\xEF\xAC\x82", "\xEF\xAC\x83", "\xEF\xAC\x84",
                                     "\xEF\xAC\x85", "\xEF\xAC\x86"};
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii)
        return false;
    return std::any_of(std::begin(sequences), std::end(sequences),
                       [&](const char *sequence) { return text.contains(QByteArrayView(sequence)); });
}

unsigned char *copied(cmark_mem *mem, const QByteArray &bytes)
{
    auto *data = static_cast<unsigned char *>(mem->calloc(size_t(bytes.size()) + 1, 1));
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    return data;
}

cmark_chunk copiedChunk(cmark_mem *mem, const QByteArray &bytes)
{
    cmark_chunk chunk;
    chunk.data = copied(mem, bytes);
    chunk.len = bufsize_t(bytes.size());
    chunk.alloc = bufsize_t(bytes.size()) + 1;
    return chunk;
}

// Lent definitions sort after any the parsed text makes itself (the library keeps
// the definition of least age for a label) and among themselves in written order.
constexpr unsigned int lentAge = 0x40000000u;

} // namespace

MarkdownReferences::MarkdownReferences(QByteArrayView definitions)
{
    if (definitions.isEmpty())
        return;
    cmark_parser *parser = MarkdownTreeParser::create(MarkdownTree::Options{}, definitions);
    cmark_parser_feed(parser, definitions.data(), size_t(definitions.size()));
    // The library stores definitions when their paragraph closes; a paragraph after
    // a blank line closes the last one before the parser is reset by finishing.
    const char closing[] = "\n\nx\n";
    cmark_parser_feed(parser, closing, sizeof closing - 1);
    QList<const cmark_reference *> references;
    for (cmark_map_entry *entry = parser->refmap->refs; entry; entry = entry->next)
        references.append(reinterpret_cast<const cmark_reference *>(entry));
    m_definitionsRead = references.size();
    std::sort(references.begin(), references.end(),
              [](const cmark_reference *a, const cmark_reference *b) { return a->entry.age < b->entry.age; });
    QSet<QByteArray> labels;
    for (const cmark_reference *reference : references) {
        Definition definition;
        definition.label = QByteArray(reinterpret_cast<const char *>(reference->entry.label));
        if (labels.contains(definition.label))
            continue;
        labels.insert(definition.label);
        definition.url = QByteArray(reinterpret_cast<const char *>(reference->url.data), reference->url.len);
        definition.title = QByteArray(reinterpret_cast<const char *>(reference->title.data), reference->title.len);
        bool ascii = true;
        for (qsizetype i = 0; i < definition.label.size();) {
            ascii = ascii && (definition.label[i] & 0x80) == 0;
            if (!isWordByte(definition.label[i])) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < definition.label.size() && isWordByte(definition.label[end]))
                ++end;
            definition.words.append(definition.label.mid(i, end - i));
            i = end;
        }
        if (!ascii)
            definition.words.clear();
        m_definitions.append(std::move(definition));
    }
    cmark_parser_free(parser);
    for (qsizetype i = 0; i < m_definitions.size(); ++i) {
        if (m_definitions[i].words.isEmpty())
            m_unindexed.append(i);
        else
            m_byFirstWord[m_definitions[i].words.first()].append(i);
    }
}

QList<qsizetype> MarkdownReferences::candidates(QByteArrayView text) const
{
    QList<qsizetype> result;
    if (m_definitions.isEmpty())
        return result;
    if (holdsFoldingToASCII(text)) {
        result.resize(m_definitions.size());
        std::iota(result.begin(), result.end(), qsizetype(0));
        return result;
    }
    // A label the text names matches a definition's only when both fold to the same
    // text: every word of the definition's label then stands in the text.
    QSet<QByteArray> words;
    for (qsizetype i = 0; i < text.size();) {
        if (!isWordByte(text[i])) {
            ++i;
            continue;
        }
        QByteArray word;
        while (i < text.size() && isWordByte(text[i]))
            word += lowered(text[i++]);
        words.insert(std::move(word));
    }
    result = m_unindexed;
    for (const QByteArray &word : words) {
        const auto found = m_byFirstWord.constFind(word);
        if (found == m_byFirstWord.constEnd())
            continue;
        for (qsizetype index : *found) {
            const QList<QByteArray> &needed = m_definitions[index].words;
            if (std::all_of(needed.begin() + 1, needed.end(), [&](const QByteArray &w) { return words.contains(w); }))
                result.append(index);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

void MarkdownReferences::lendTo(void *parserHandle, QByteArrayView text) const
{
    auto *parser = static_cast<cmark_parser *>(parserHandle);
    cmark_map *map = parser->refmap;
    for (qsizetype index : candidates(text)) {
        const Definition &definition = m_definitions[index];
        auto *reference = static_cast<cmark_reference *>(map->mem->calloc(1, sizeof(cmark_reference)));
        reference->entry.label = copied(map->mem, definition.label);
        reference->url = copiedChunk(map->mem, definition.url);
        reference->title = copiedChunk(map->mem, definition.title);
        reference->entry.age = lentAge + unsigned(index);
        reference->entry.next = map->refs;
        map->refs = &reference->entry;
        ++map->size;
    }
}

} // namespace Tarvel
