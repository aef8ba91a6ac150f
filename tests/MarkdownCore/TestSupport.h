#pragma once

#include "MarkdownCore/MarkdownDocument.h"

#include <QString>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Readable failures for Qt strings (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Tarvel::Testing {

// "kind [start, end)" for every top-level block, children indented below, so a
// failing test shows the whole block structure at once.
inline std::vector<std::string> describe(const MarkdownDocument &document, bool withChildren = false)
{
    std::vector<std::string> lines;
    std::vector<std::pair<const MarkdownBlock *, int>> stack;
    for (auto it = document.blocks().crbegin(); it != document.blocks().crend(); ++it)
        stack.emplace_back(&*it, 0);
    while (!stack.empty()) {
        auto [block, depth] = stack.back();
        stack.pop_back();
        std::ostringstream out;
        out << std::string(size_t(depth) * 2, ' ') << block->kind << ' ' << block->range;
        lines.push_back(out.str());
        if (withChildren) {
            for (auto it = block->children.crbegin(); it != block->children.crend(); ++it)
                stack.emplace_back(&*it, depth + 1);
        }
    }
    return lines;
}

inline std::vector<std::string> describeSpans(const MarkdownDocument &document)
{
    std::vector<std::string> lines;
    for (const auto &span : document.spans()) {
        std::ostringstream out;
        out << span;
        lines.push_back(out.str());
    }
    return lines;
}

inline MarkdownDocument parse(const char *text)
{
    return MarkdownDocument(QByteArray(text));
}

} // namespace Tarvel::Testing
