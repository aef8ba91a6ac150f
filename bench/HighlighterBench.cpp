// Code highlighting of 1 MB of code: per grammar (one sample block repeated to 1 MB,
// highlighted as one block) and in total (1 MB of blocks of every grammar in turn,
// each highlighted on its own as a page does). Throughput in bytes of code per second.

#include "Preview/Highlighting/CodeHighlighter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Tarvel;

namespace {

// The benchmarks pass word to the highlighter as the grammar's name and decode code as UTF-8. Both
// members point at string literals, so a Sample can be copied cheaply and its pointers stay valid
// for the whole run.
struct Sample
{
    const char *word;
    const char *code;
};

// This table drives both kinds of benchmark: each entry gets a run of its own, and the mixed run
// steps through the entries in this order. Adding, removing or reordering entries therefore also
// changes the mixed load, and its figures no longer compare with earlier ones.
const Sample samples[] = {
    {"swift", "import Foundation\n\n/// A cached value.\nstruct Cache<Value> {\n    private var items: [String: Value] = [:]\n"
              "    mutating func insert(_ value: Value, for key: String) {\n        items[key] = value // replace\n    }\n"
              "    func value(for key: String) -> Value? { items[key] }\n}\nlet limit = 0x1F_FF, ratio = 1.5e-3\n"
              "print(\"limit: \\(limit) \\\"quoted\\\"\")\n/* block\n   comment */\n"},
    {"kotlin", "package demo\n\ndata class User(val name: String, val age: Int)\n\nfun main() {\n"
               "    val users = listOf(User(\"Ann\", 31), User(\"Bo\", 27))\n    // sort by age\n"
               "    val text = \"\"\"\n        raw ${users.size}\n    \"\"\"\n    for (u in users.sortedBy { it.age }) println(u)\n}\n"},
    {"java", "public final class Main {\n    private static final int LIMIT = 100;\n\n"
             "    public static void main(String[] args) {\n        for (int i = 0; i < LIMIT; i++) {\n"
             "            System.out.println(\"i = \" + i); // print\n        }\n        char c = 'x';\n    }\n}\n"},
    {"js", "import { readFile } from 'fs/promises';\n\nexport async function load(path) {\n"
           "  const text = await readFile(path, 'utf8'); // read\n  const items = JSON.parse(text);\n"
           "  return items.filter((item) => item.size > 1024 && item.kind !== `dir`);\n}\n/* end */\n"},
    {"go", "package main\n\nimport (\n\t\"fmt\"\n\t\"strings\"\n)\n\ntype Point struct{ X, Y int }\n\n"
           "func main() {\n\tp := Point{X: 1, Y: 2}\n\ts := `raw\\string`\n\tfmt.Println(strings.Repeat(s, 3), p) // out\n}\n"},
    {"rust", "use std::collections::HashMap;\n\n#[derive(Debug)]\nstruct Entry { name: String, size: u64 }\n\n"
             "fn main() {\n    let mut map: HashMap<&str, u64> = HashMap::new();\n    map.insert(\"a\", 1_000);\n"
             "    for (k, v) in &map { println!(\"{} {}\", k, v); } // each\n}\n"},
    {"cpp", "#include <vector>\n\nnamespace demo {\n\ntemplate <typename T>\nclass Stack {\npublic:\n"
            "    void push(const T &value) { m_items.push_back(value); } // add\n    bool empty() const { return m_items.empty(); }\n"
            "private:\n    std::vector<T> m_items;\n};\n\n} // namespace demo\nconst char *text = \"a\\\"b\";\n"},
    {"python", "import os\n\n\nclass Walker:\n    \"\"\"Walks a folder.\n\n    Yields files.\n    \"\"\"\n\n"
               "    def __init__(self, root):\n        self.root = root  # the start\n\n    def files(self):\n"
               "        for name in os.listdir(self.root):\n            if name.endswith('.md') and len(name) > 3:\n"
               "                yield os.path.join(self.root, name)\n"},
    {"ruby", "require 'json'\n\nclass Report\n  def initialize(rows)\n    @rows = rows # keep\n  end\n\n"
             "  def to_json\n    JSON.generate(@rows.map { |r| { \"name\" => r.name, \"size\" => 42 } })\n  end\nend\n"},
    {"bash", "#!/bin/sh\nset -e\n\nfor file in \"$@\"; do\n  if [ -f \"$file\" ]; then\n"
             "    echo \"${file}: $(wc -l < \"$file\") lines\" # count\n  fi\ndone\nexport PATH=$HOME/bin:$PATH\n"},
    {"dockerfile", "FROM debian:bookworm AS build\nRUN apt-get update && apt-get install -y cmake # tools\n"
                   "COPY . /src\nWORKDIR /src\nRUN cmake -S . -B build && cmake --build build\nENV LANG=\"C.UTF-8\"\n"},
    {"sql", "-- top customers\nSELECT c.name, COUNT(o.id) AS orders\nFROM customers c\n"
            "LEFT JOIN orders o ON o.customer_id = c.id\nWHERE c.created > '2024-01-01'\n"
            "GROUP BY c.name\nHAVING COUNT(o.id) > 10\nORDER BY orders DESC\nLIMIT 20; /* done */\n"},
    {"yaml", "# settings\nname: tarvel\nversion: 1.2\nfeatures:\n  - name: search\n    enabled: yes\n"
             "  - name: sync\n    enabled: off\npaths:\n  root: \"/docs\"\n  cache: '/tmp/cache'\n"},
    {"json", "{\n  \"name\": \"tarvel\",\n  \"version\": 3,\n  \"ratio\": 0.75,\n  \"tags\": [\"docs\", \"editor\"],\n"
             "  \"nested\": { \"ok\": true, \"none\": null, \"text\": \"a \\\"quoted\\\" word\" }\n}\n"},
    {"html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>Page</title>\n"
             "</head>\n<body>\n  <!-- main -->\n  <div class='content' id=\"main\">\n    <p>Hello <b>world</b></p>\n"
             "  </div>\n</body>\n</html>\n"},
    {"css", "/* page */\nbody {\n  margin: 0;\n  font-family: \"Helvetica\", sans-serif;\n}\n\n"
            "a:hover {\n  color: #0a84ff;\n  text-decoration: underline;\n}\n\n.note {\n  padding: 12px 16px;\n"
            "  border-left: 3px solid #ffcc00;\n}\n"},
};

// Appends whole copies of the sample until the text holds at least size UTF-16 units, so a sample
// is never cut in the middle of a string or comment. A 300-unit sample asked for 4096 gives 14
// copies, 4200 units. The code must not be empty, because the loop ends only when the text grows.
QString repeatedTo(const char *code, qsizetype size)
{
    const QString unit = QString::fromUtf8(code);
    QString text;
    // The last copy is added while the text is still shorter than size, so the result stays below
    // this sum and the appends never reallocate.
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text;
}

// Compared with UTF-16 units in repeatedTo and with UTF-8 bytes in mixedBlocks. The two measures
// agree here because the samples are plain ASCII.
constexpr qsizetype megabyte = 1024 * 1024;

// The text is built before the loop, so the timing holds the tokens call, the small conversion of
// the word and the release of the result.
void perGrammar(benchmark::State &state, const Sample &sample)
{
    const QString code = repeatedTo(sample.code, megabyte);
    qsizetype tokens = 0;
    for (auto _ : state) {
        const QList<CodeHighlighter::Token> result = CodeHighlighter::tokens(code, QString::fromLatin1(sample.word));
        tokens = result.size();
        // Handing over the data pointer makes the result count as used, so the compiler cannot
        // drop the work that produced it.
        benchmark::DoNotOptimize(result.constData());
    }
    // The library expects the bytes of all iterations together, hence the product. The text is
    // converted to UTF-8 because QString's size counts UTF-16 units.
    state.SetBytesProcessed(state.iterations() * code.toUtf8().size());
    state.counters["bytes"] = double(code.toUtf8().size());
    // The count comes from the last iteration. Every iteration reads the same text, so it stands
    // for each of them.
    state.counters["tokens"] = double(tokens);
}

// Blocks of about 4 KB of each grammar in turn, 1 MB in all.
struct Block
{
    // Already a QString, unlike Sample's word, so the timed loop in mixed converts nothing.
    QString word;
    QString code;
};

// Takes the samples round robin until the blocks reach a megabyte, and writes the exact sum to
// totalBytes for the throughput. Each block holds at least 4096 bytes, so there are at most 256
// blocks, and the sum passes the megabyte by less than one block.
std::vector<Block> mixedBlocks(qsizetype *totalBytes)
{
    std::vector<Block> blocks;
    qsizetype size = 0;
    for (int i = 0; size < megabyte; ++i) {
        // The remainder wraps the index: with 16 samples, block 16 starts again with the first
        // one.
        const Sample &sample = samples[i % std::size(samples)];
        Block block{QString::fromLatin1(sample.word), repeatedTo(sample.code, 4096)};
        // The size has to be taken before the block is moved into the vector, since the move
        // leaves its strings without dependable content.
        size += block.code.toUtf8().size();
        blocks.push_back(std::move(block));
    }
    *totalBytes = size;
    return blocks;
}

// Next to the single-grammar runs, this one adds the cost of starting a new highlight call, with
// another grammar, every few kilobytes.
void mixed(benchmark::State &state)
{
    qsizetype bytes = 0;
    const std::vector<Block> blocks = mixedBlocks(&bytes);
    for (auto _ : state) {
        // Summing the token counts gives one value that depends on every call, so none of the
        // calls can be optimised away.
        qsizetype tokens = 0;
        for (const Block &block : blocks)
            tokens += CodeHighlighter::tokens(block.code, block.word).size();
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes"] = double(bytes);
    state.counters["blocks"] = double(blocks.size());
}

} // namespace

// The benchmarks are registered by hand because their names come from the table at run time.
// Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
// then.
int main(int argc, char **argv)
{
    // The names take the form Highlight1MB/sql, so a benchmark filter can pick out a single
    // grammar.
    for (const Sample &sample : samples)
        benchmark::RegisterBenchmark((std::string("Highlight1MB/") + sample.word).c_str(), perGrammar, sample)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Highlight1MB/mixed", mixed)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
