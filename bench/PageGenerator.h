/*
 * Builds Markdown test pages of a chosen size by repeating one fixed section under a title, so
 * equal sizes give equal bytes.
 */
#pragma once

#include <QByteArray>

namespace Tarvel::Bench {

// A page of about `size` bytes mixing headings, paragraphs, lists, tables, code and quotes.
inline QByteArray generatedPage(qsizetype size)
{
    static const char *const section =
        "## Section heading\n\n"
        "A paragraph with *emphasis*, **strong text**, `inline code` and a [link](other-page.md#anchor).\n"
        "It continues on a second line with more words to index.\n\n"
        "- first item\n- second item with **bold**\n  - nested item\n- [ ] a task\n- [x] done task\n\n"
        "1. ordered\n2. list\n\n"
        "| Column | Value | Notes |\n|:-------|------:|-------|\n| a | 1 | text |\n| b | 2 | more text |\n\n"
        "```cpp\nint main() {\n    return 0;\n}\n```\n\n"
        "> A quote that spans\n> two lines.\n\n"
        "> [!NOTE]\n> A callout.\n\n";
    QByteArray page("# Generated page\n\n");
    // Only whole sections are added, so the page can pass the size by less than one section. A
    // size of 18 or less returns the title alone.
    while (page.size() < size)
        page += section;
    return page;
}

} // namespace Tarvel::Bench
