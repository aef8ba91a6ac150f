/*
 * Checks how the engine manifest is decoded, how the files it lists are compared with their sums,
 * and how the version of the host page is derived. The manifest tests feed JSON text to the
 * decoder, and the file tests build a small tree in a temporary folder and pass that folder in.
 * The last two tests pass no folder and depend on the engines installed in the build tree, so they
 * fail until those have been installed and built.
 */
#include "Diagrams/DiagramEngines.h"
#include "Platform/DiagramNotation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// The failing cases cut or change pieces of this text by exact match. If its spelling or spacing
// changes, a replacement may find nothing, the entry stays valid, and the case fails because it
// expects a refusal.
const char *const goodEngine = R"({"id":"mermaid","title":"Mermaid","package":"mermaid","version":"11","licence":"MIT",
    "files":[{"path":"mermaid/mermaid.min.js","sha256":"ab","size":3}],"size":3})";

// The entries are pasted in as they are, so a caller joins several with its own commas, and an
// empty argument gives an empty engines array.
QByteArray manifestWith(const QByteArray &engines) { return "{\"size\":1,\"engines\":[" + engines + "]}"; }

// The assertion needs a void function and leaves only this helper when it fails; the calling test
// carries on. The file is closed when it goes out of scope, so its bytes are on disk for the check
// that follows.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folder, so "a" has to exist before
    // "a/good.js" can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(DiagramEngineManifest, EveryKeyIsRequiredWithItsType)
{
    // Each refused engine variant stays well-formed JSON, so the refusal comes from the key and
    // not from the syntax: the licence is removed together with its comma. The pattern for the
    // file's size ends in "}]" to leave the engine's own size alone, and it is applied before
    // wrapping, since the wrapper's bracket would make the engine's size match too.
    const struct
    {
        const char *name;
        QByteArray json;
        bool decodes;
    } cases[] = {
        {"good", manifestWith(goodEngine), true},
        {"emptyEngines", manifestWith(""), true},
        {"unknownKeysIgnored", R"({"size":0,"engines":[],"extra":true})", true},
        {"noTopSize", R"({"engines":[]})", false},
        {"fractionalSize", R"({"size":1.5,"engines":[]})", false},
        {"sizeAsString", R"({"size":"1","engines":[]})", false},
        {"engineWithoutLicence", manifestWith(QByteArray(goodEngine).replace("\"licence\":\"MIT\",", "")), false},
        {"fileWithoutSize", manifestWith(QByteArray(goodEngine).replace(",\"size\":3}]", "}]")), false},
        {"versionAsNumber", manifestWith(QByteArray(goodEngine).replace("\"11\"", "11")), false},
        {"notJson", "engines", false},
        {"array", "[]", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiagramEngineManifest::decode(c.json).has_value(), c.decodes) << c.name;
}

TEST(DiagramEngineManifest, FirstEngineOfAnIdGivesTheVersion)
{
    // Both entries share the id "mermaid" and differ in version, 11 then 12, so the lookup below
    // shows which one wins.
    const QByteArray second = QByteArray(goodEngine).replace("\"11\"", "\"12\"");
    const auto manifest = DiagramEngineManifest::decode(manifestWith(QByteArray(goodEngine) + "," + second));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->engineVersion(QStringLiteral("mermaid")), QStringLiteral("11"));
    // The id is matched with its case: "Mermaid" is the title of the entry, not its id, and gives
    // no version.
    EXPECT_FALSE(manifest->engineVersion(QStringLiteral("Mermaid")));
    EXPECT_FALSE(manifest->engineVersion(QStringLiteral("d2")));
}

TEST(DiagramEngines, VerifyFilesReportsMissingAndChangedFilesInManifestOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = "drawing code";
    // Each entry uses this sum, and 12 is the length of "drawing code" in bytes, so an entry
    // differs from its file just where the test wants it to.
    const QString sum = DiagramEngines::sha256Hex(bytes);
    writeFile(dir.filePath("a/good.js"), bytes);
    writeFile(dir.filePath("a/changed.js"), bytes + "!");
    writeFile(dir.filePath("a/upper.js"), bytes);
    writeFile(dir.filePath("a/short.js"), bytes);
    DiagramEngineManifest manifest;
    manifest.engines.append({QStringLiteral("x"), {}, {}, QStringLiteral("1"), {},
                             {{QStringLiteral("a/good.js"), sum, 12},
                              {QStringLiteral("a/changed.js"), sum, 12},
                              {QStringLiteral("a/missing.js"), sum, 12}},
                             0});
    // An upper-case sum does not match the lower-case one computed from the file, so a/upper.js is
    // reported. The size 999 is wrong for a/short.js, yet that file is not reported: the sum
    // decides, not the size.
    manifest.engines.append({QStringLiteral("y"), {}, {}, QStringLiteral("1"), {},
                             {{QStringLiteral("a/upper.js"), sum.toUpper(), 12},
                              {QStringLiteral("a/short.js"), sum, 999},
                              {QStringLiteral("a/changed.js"), sum, 12}},
                             0});
    // The list keeps duplicates: a/changed.js appears once for each engine that names it.
    EXPECT_EQ(DiagramEngines::verifyFiles(dir.path(), manifest),
              (QStringList{"a/changed.js", "a/missing.js", "a/upper.js", "a/changed.js"}));
    // Without a manifest or without a folder nothing can be compared, and the manifest's own file
    // name stands for the failure. An empty manifest, by contrast, has nothing to fail.
    EXPECT_EQ(DiagramEngines::verifyFiles(dir.path(), std::nullopt), QStringList{"engines.json"});
    EXPECT_EQ(DiagramEngines::verifyFiles(std::nullopt, manifest), QStringList{"engines.json"});
    EXPECT_TRUE(DiagramEngines::verifyFiles(dir.path(), DiagramEngineManifest{}).isEmpty());
}

TEST(DiagramEngines, HostVersionHashesBothHostFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The expected version is the first 8 bytes of the SHA-256 sum in hex, which makes 16 digits.
    const auto prefix = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(8).toHex());
    };
    // In an existing folder a missing host file counts as empty, so the version is the hash of no
    // bytes. A folder that does not exist gives "?" instead.
    EXPECT_EQ(DiagramEngines::hostVersion(dir.path()), prefix(""));
    writeFile(dir.filePath("host.js"), "js");
    EXPECT_EQ(DiagramEngines::hostVersion(dir.path()), prefix("js"));
    writeFile(dir.filePath("host.html"), "<html>");
    // host.html is hashed before host.js although it was written second, so the order is fixed and
    // does not follow file times.
    EXPECT_EQ(DiagramEngines::hostVersion(dir.path()), prefix("<html>js"));
    EXPECT_EQ(DiagramEngines::hostVersion(dir.path()).size(), 16);
    EXPECT_EQ(DiagramEngines::hostVersion(dir.filePath("none")), QStringLiteral("?"));
    EXPECT_EQ(DiagramEngines::hostVersion(std::nullopt), QStringLiteral("?"));
}

// The engines installed into the build tree match the sums CMake wrote for them.
TEST(DiagramEngines, InstalledEnginesPassTheirCheck)
{
    ASSERT_TRUE(DiagramEngines::folder()) << "run scripts/install-engines, then build";
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_TRUE(DiagramEngines::manifest());
    EXPECT_FALSE(DiagramEngines::manifest()->engines.isEmpty());
    EXPECT_EQ(DiagramEngines::verifyFiles(), QStringList{});
    EXPECT_NE(DiagramEngines::hostVersion(), QStringLiteral("?"));
}

// Every notation has a bundled engine but the three without a browser build.
TEST(DiagramEngines, InstalledEnginesCoverEveryNotationButThreeLeftOut)
{
    const QStringList leftOut{QStringLiteral("plantuml"), QStringLiteral("pikchr"), QStringLiteral("svgbob")};
    for (const DiagramNotation &notation : DiagramNotation::allCases()) {
        const bool bundled = DiagramEngines::engineVersion(notation.engineID()).has_value();
        // The comparison works both ways: a missing engine fails, and so does a bundled engine for
        // a notation still listed as left out, so the list has to follow the installed set.
        EXPECT_EQ(bundled, !leftOut.contains(notation.engineID())) << notation.rawValue().toStdString();
    }
}
