// Every run of every key of built page texts, held against digests recorded from
// a build known to be right: a change to how the text is built must give the same
// characters with the same attributes, boxes shared by the same runs.

#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextUpdate.h"
#include "Preview/PageText/TextMeasurer.h"
#include "CorpusPages.h"
#include "PreviewTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

QString number(double value) { return QString::number(value, 'g', 17); }

QString describe(const FontDescriptor &font)
{
    return font.family + '/' + number(font.pointSize) + '/' + number(font.weight) + '/' + QString::number(font.traits);
}

QString describe(const ParagraphStyle &style)
{
    QString out = number(style.lineHeightMultiple) + ' ' + number(style.spacingBefore) + ' '
        + number(style.spacingAfter) + ' ' + number(style.firstLineHeadIndent) + ' ' + number(style.headIndent) + ' '
        + number(style.tailIndent) + ' ' + number(style.lineSpacing) + ' ' + QString::number(int(style.alignment))
        + ' ' + QString::number(int(style.lineBreakMode));
    if (style.tabStops) {
        out += " tabs";
        for (double stop : *style.tabStops)
            out += ' ' + number(stop);
    }
    return out;
}

QString describe(const TextContainer &container)
{
    QString out = QString::number(container.byteRange.start) + '-' + QString::number(container.byteRange.end) + ' '
        + QString::number(container.blockRange.start) + '-' + QString::number(container.blockRange.end) + " k"
        + QString::number(int(container.kind.tag)) + '.' + QString::number(container.kind.level) + ' '
        + container.continuationPrefix + '|' + container.insertPrefix() + '|' + container.pendingPrefix() + '|'
        + container.trailingWhitespace() + " atx" + QString::number(container.isATX) + " open"
        + QString::number(container.opensLine) + " pend"
        + (container.pending ? QString::number(int(*container.pending)) : QStringLiteral("-")) + " item"
        + (container.listItem ? QString::number(int(*container.listItem)) : QStringLiteral("-")) + " code";
    for (qint64 prefix : container.codePrefixes())
        out += ' ' + QString::number(prefix);
    out += " offsets";
    for (qint32 offset : container.characterOffsets)
        out += ' ' + QString::number(offset);
    return out;
}

// Writes a page text as lines; objects by kind, their order of first appearance
// (so sharing shows) and what they hold.
class RunDump
{
public:
    QString of(const PageText &page)
    {
        const AttributedText &text = page.string;
        QString out = text.string() + '\n';
        for (const QString &key : text.keys()) {
            out += key + ':';
            for (const auto &span : text.spans(key)) {
                out += " [" + QString::number(span.start) + ',' + QString::number(span.end) + ")=";
                // Block keys hash with the process's seed: only which are equal is kept.
                const auto *blockKey = key == PageAttribute::blockKey ? std::get_if<qint64>(&span.value) : nullptr;
                out += blockKey ? 'k' + QString::number(m_blockKeys.emplace(*blockKey, m_blockKeys.size()).first->second)
                                : value(span.value);
            }
            out += '\n';
        }
        out += "links " + QString::number(page.links.size()) + " tasks";
        for (const ByteRange &task : page.tasks)
            out += ' ' + QString::number(task.start) + '-' + QString::number(task.end);
        return out + '\n';
    }

private:
    QString value(const AttributeValue &value)
    {
        return std::visit(
            [this](const auto &v) -> QString {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                else if constexpr (std::is_same_v<T, qint64>)
                    return 'i' + QString::number(v);
                else if constexpr (std::is_same_v<T, double>)
                    return 'd' + number(v);
                else if constexpr (std::is_same_v<T, QString>)
                    return '"' + v + '"';
                else if constexpr (std::is_same_v<T, SharedFont>)
                    return describe(v.get());
                else if constexpr (std::is_same_v<T, SharedColor>)
                    return 'c' + number(v.get().red) + ',' + number(v.get().green) + ',' + number(v.get().blue) + ','
                         + number(v.get().alpha);
                else if constexpr (std::is_same_v<T, SharedParagraphStyle>)
                    return describe(v.get());
                else
                    return object(v.get());
            },
            value);
    }

    QString object(const AttributeObject *object)
    {
        if (!object)
            return QStringLiteral("null");
        const bool added = !m_seen.contains(object);
        if (added)
            m_seen.insert(object, m_seen.size());
        QString out = QString::fromLatin1(typeid(*object).name()) + '#' + QString::number(m_seen.value(object));
        if (!added)
            return out;
        if (const auto *box = dynamic_cast<const TextContainerBox *>(object))
            out += '{' + describe(box->container()) + '}';
        else if (const auto *box = dynamic_cast<const SourceOffsetBox *>(object))
            out += '{' + QString::number(box->offset) + '}';
        else if (const auto *box = dynamic_cast<const AtomBox *>(object))
            out += '{' + box->source + '}';
        else if (const auto *box = dynamic_cast<const LinkSourceBox *>(object))
            out += '{' + QString::number(box->source.index) + ' ' + box->source.suffix + ' '
                + box->source.label.value_or(QStringLiteral("-")) + '}';
        else if (const auto *decoration = dynamic_cast<const BlockDecoration *>(object))
            out += '{' + QString::number(int(decoration->kind.tag)) + ' ' + QString::number(int(decoration->kind.callout))
                + ' ' + QString::number(decoration->group) + ' ' + number(decoration->indent) + ' '
                + number(decoration->padding) + ' ' + number(decoration->gutter) + ' '
                + (decoration->numberFont ? describe(*decoration->numberFont) : QStringLiteral("-")) + '}';
        else if (const auto *title = dynamic_cast<const CalloutTitle *>(object))
            out += '{' + QString::number(int(title->type)) + '}';
        else if (const auto *symbol = dynamic_cast<const SymbolAttachment *>(object))
            out += '{' + symbol->symbolName + ' ' + symbol->accessibilityDescription + ' ' + number(symbol->pointSize)
                + ' ' + number(symbol->weight) + ' ' + number(symbol->originY) + ' ' + number(symbol->fallbackSize)
                + '}';
        else if (const auto *attachment = dynamic_cast<const PageAttachment *>(object))
            out += '{' + QString::number(int(attachment->content.tag)) + ' '
                + attachment->content.language.value_or(QStringLiteral("-")) + ' ' + attachment->content.text + ' '
                + QString::number(attachment->content.linkIndex) + ' ' + attachment->content.diagram->notation + ' '
                + QString::number(attachment->content.diagram->isPreview) + " leading"
                + QString::number(attachment->leading) + " row" + QString::number(attachment->inRow) + ' '
                + attachment->diagramSlot.value_or(QStringLiteral("-")) + " table"
                + (attachment->tableInfo ? QString::number(attachment->tableInfo->ordinal) + ' '
                           + attachment->tableInfo->title.value_or(QStringLiteral("-"))
                                         : QStringLiteral("-"))
                + " marker" + (attachment->listMarker ? markerOf(*attachment->listMarker) : QStringLiteral("-")) + '}';
        return out;
    }

    QString markerOf(const AttributedText &marker)
    {
        PageText page;
        page.string = marker;
        return '<' + of(page) + '>';
    }

    QHash<const AttributeObject *, qsizetype> m_seen;
    std::map<qint64, size_t> m_blockKeys;
};

struct Page
{
    QString name;
    QByteArray bytes;
};

// Every block kind, nested, with the styles a run can take.
const char *const mixedPage = R"(# Title of the page

Text with *emphasis*, **strong**, ***both***, ~~struck~~, `code`, <u>under</u>, a [link](other.md#part),
a [broken link](missing.md), <https://example.org/a>, [ref] and a note[^n].\
After a hard break ![pic](assets/pic.png) and a [**bold** link](https://example.org/b).

## Lists

- first with [a link](a.md)
- [ ] a task with [a **bold** link](https://example.org)
  - nested item
    - deeper `code`
- [x] done and ~~struck~~
- 
- ```
  code in an item
  ```
- ![inside](pic.png)

3) three
4) four

> A quote that spans
> two lines.
>
> - a list in a quote
>
> ```js
> let x = 1; // comment
> ```

> [!WARNING]
> A callout with **text**.
>
> | a | b |
> |---|---|
> | 1 | 2 |

| Name | Link | Notes |
|:-----|:----:|------:|
| a | [ref] | `x` |

```cpp
int main() { return 0; } // entry
const char *s = "text";
```

```mermaid
graph TD; A-->B;
```

![a](a.png) ![b](b.png)

![diagram](flow.mmd) ![again](flow.mmd)

[^m]

---

[^n]: The note with *style*.
[^m]:

[ref]: https://example.org/ref
)";

QList<Page> pages()
{
    QList<Page> found;
    for (const char *root : {TARVEL_SAMPLE, TARVEL_FIXTURES "/pages"}) {
        QDirIterator it(QString::fromUtf8(root), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                found.append({QDir(QString::fromUtf8(TARVEL_SAMPLE "/..")).relativeFilePath(file.fileName()),
                              file.readAll()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Page &a, const Page &b) { return a.name < b.name; });
    found.append({QStringLiteral("mixed"), mixedPage});
    return found;
}

struct StyleCase
{
    QString name;
    PageStyle style;
};

QList<StyleCase> styles()
{
    PageStyle other;
    other.zoom = 1.25;
    other.codeLineNumbers = true;
    other.drawsDiagrams = true;
    other.diagramChrome = true;
    other.appearance = PageAppearance::dark;
    return {{QStringLiteral("plain"), PageStyle{}}, {QStringLiteral("zoomed-dark-diagrams"), other}};
}

QString digestsPath() { return QStringLiteral(TARVEL_FIXTURES "/pagetext/built-runs.txt"); }

QHash<QString, QString> recordedDigests(const QString &path)
{
    QHash<QString, QString> digests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return digests;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '));
        if (fields.size() == 2)
            digests.insert(fields[0], fields[1]);
    }
    return digests;
}

class MeasurerRemoved : public testing::Test
{
protected:
    void SetUp() override
    {
        m_installed = textMeasurer();
        setTextMeasurer(nullptr);
    }
    void TearDown() override { setTextMeasurer(m_installed); }

private:
    std::shared_ptr<const TextMeasurer> m_installed;
};

using PageTextRuns = MeasurerRemoved;

} // namespace

namespace {

// Each page built in each style against the digests kept in the file at path;
// TARVEL_RECORD_RUNS=1 writes them anew instead.
void checkRecordedRuns(const QList<Page> &pages, const QString &path)
{
    const bool recording = !qgetenv("TARVEL_RECORD_RUNS").isEmpty();
    const QHash<QString, QString> recorded = recordedDigests(path);
    if (!recording) {
        ASSERT_FALSE(recorded.isEmpty()) << "no digests in " << path.toStdString();
    }
    QStringList lines;
    for (const Page &page : pages) {
        const QList<RenderBlock> blocks = render(page.bytes, true);
        for (const StyleCase &style : styles()) {
            const QString name = page.name + ':' + style.name;
            const PageText built = PageTextBuilder::build(blocks, style.style);
            const QString dump = RunDump().of(built);
            const QString digest =
                QString::fromLatin1(QCryptographicHash::hash(dump.toUtf8(), QCryptographicHash::Sha1).toHex());
            lines.append(name + ' ' + digest);
            // The build with checkpoints gives the same text.
            EXPECT_EQ(RunDump().of(PageTextUpdate::build(blocks, style.style).text), dump) << name.toStdString();
            if (recording)
                continue;
            if (recorded.value(name) != digest) {
                const QString written = QDir::temp().filePath(QString(name).replace(QLatin1Char('/'), '_')
                                                                  .replace(QLatin1Char(':'), '_')
                                                              + QStringLiteral(".runs"));
                QFile file(written);
                if (file.open(QIODevice::WriteOnly))
                    file.write(dump.toUtf8());
                ADD_FAILURE() << name.toStdString() << ": runs differ from the recorded ones; this build's runs are in "
                              << written.toStdString();
            }
        }
    }
    if (recording) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } else {
        EXPECT_EQ(lines.size(), recorded.size()) << "pages were added or removed: record the digests again";
    }
}

} // namespace

// TARVEL_RECORD_RUNS=1 writes the digests anew, for a change meant to change the text.
TEST_F(PageTextRuns, BuiltTextsHaveTheRecordedRuns)
{
    checkRecordedRuns(pages(), digestsPath());
}

// TARVEL_CORPUS_RUNS names a file of digests of the corpus pages (TARVEL_CORPUS, or
// the sample and the system's pages): recorded with one build, checked with another,
// for a change to the build that the fixtures alone may not reach.
TEST_F(PageTextRuns, CorpusTextsHaveTheRunsOfAnotherBuild)
{
    const QByteArray path = qgetenv("TARVEL_CORPUS_RUNS");
    if (path.isEmpty())
        GTEST_SKIP() << "TARVEL_CORPUS_RUNS names no file of digests";
    QList<Page> corpus;
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        corpus.append({page.path, page.bytes});
    checkRecordedRuns(corpus, QString::fromLocal8Bit(path));
}
