/*
 * Checks how pictures are decoded and cached, and how the views for images, files and labelled
 * blocks present themselves. Most tests write real files to a temporary folder and hand the views
 * attachments built in code, with no page around them. Image requests are answered later through
 * the event loop unless the picture is cached, so tests wait with settle before they look at a
 * view's state. HeldDecoder can stop a decode midway, which makes the order of a late answer and a
 * refresh or a deletion certain.
 */
#include "Preview/View/ImageCache.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/ShownPage.h"

#include "Preview/PageText/PageAttachment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace Tarvel {
namespace {

using Testing::writePicture;
using Width = ImageMarkdown::Width;

PageAttachment imageAttachment(const QString &path, Width width, std::optional<QString> caption = {})
{
    // The file name serves as the destination, as in a page beside its picture, while the url
    // carries the full path. Neither needs the file to exist, so missing pictures can be described
    // too.
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::image;
    content.image->destination = QFileInfo(path).fileName();
    content.image->url = QUrl::fromLocalFile(path);
    content.image->width = width;
    content.image->caption = std::move(caption);
    return PageAttachment(content, PageStyle{});
}

// Waits for the cache's answers to come back to the GUI thread.
bool settle(const std::function<bool()> &done)
{
    // Runs the event loop while it waits. A blocking wait would keep the answers from being
    // delivered.
    return QTest::qWaitFor(done, 5000);
}

// A decoder that counts its calls and can be held until the test lets it finish.
struct HeldDecoder
{
    // Atomic because decoding can run away from the thread that reads the count.
    std::atomic<int> calls{0};
    // Starts with no permits, so a held decode blocks until the test releases one. Each held
    // decode uses up one permit.
    QSemaphore gate;
    // A plain bool, so it is set before the first request and not changed after that.
    bool held = false;

    ImageCache::Decoder decoder()
    {
        // Captures this, so the HeldDecoder must outlive the cache. The tests declare it before
        // the cache, which makes it go last. The count rises before the gate, so a blocked call is
        // already counted.
        return [this](const QString &path) {
            ++calls;
            if (held)
                gate.acquire();
            return ImageCache::decode(path);
        };
    }
};

TEST(ImageCacheTest, DecodesOnceForTwoCallersAndAgainAfterTheFileChanges)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("a.png"), {40, 20});
    HeldDecoder counting;
    ImageCache cache(counting.decoder());
    QObject first, second;
    int answers = 0;
    QSize seen;
    // Both requests are made before the event loop runs, so the second joins the decode already
    // under way: two answers, one call.
    cache.request(path, &first, [&](const ImageCache::Result &r) { ++answers; seen = r.image.size(); });
    cache.request(path, &second, [&](const ImageCache::Result &r) { ++answers; EXPECT_FALSE(r.failed()); });
    ASSERT_TRUE(settle([&] { return answers == 2; }));
    EXPECT_EQ(counting.calls.load(), 1);
    EXPECT_EQ(seen, QSize(40, 20));
    EXPECT_EQ(cache.knownSize(path), QSizeF(40, 20));

    // From memory while the file stays as it was.
    ASSERT_TRUE(cache.cached(path).has_value());
    cache.request(path, &first, [&](const ImageCache::Result &) { ++answers; });
    // Checked without settle, as a cached picture is answered before request returns.
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(counting.calls.load(), 1);

    // Another size on disk: the next lookup misses and decodes again.
    writePicture(dir, QStringLiteral("a.png"), {80, 20}, Qt::red);
    EXPECT_FALSE(cache.cached(path).has_value());
    cache.request(path, &first, [&](const ImageCache::Result &r) { ++answers; seen = r.image.size(); });
    ASSERT_TRUE(settle([&] { return answers == 4; }));
    // Only the changed file caused a second decode; the answer from memory added none.
    EXPECT_EQ(counting.calls.load(), 2);
    EXPECT_EQ(seen, QSize(80, 20));
}

TEST(ImageCacheTest, DecodesLargePicturesDownToTheCapAndKeepsTheirSize)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("wide.png"), {4000, 300});
    const std::optional<ImageCache::Decoded> decoded = ImageCache::decode(path);
    ASSERT_TRUE(decoded.has_value());
    // The width is cut from 4000 to 1600, a factor of 0.4, and the height follows: 300 × 0.4 =
    // 120. pointSize keeps the size of the file, so layout is not affected by the smaller bitmap.
    EXPECT_EQ(decoded->image.size(), QSize(1600, 120));
    EXPECT_EQ(decoded->pointSize, QSizeF(4000, 300));
}

// A PNG whose header declares a picture of 100000 × 100000 pixels and holds no
// pixels; its chunks are well formed, so only the size is hostile.
QByteArray hugePNGHeader()
{
    // Most significant byte first, as PNG stores its numbers: 100000 is 0x000186a0 and gives 00 01
    // 86 a0.
    auto be32 = [](quint32 v) {
        QByteArray word(4, '\0');
        for (int i = 0; i < 4; ++i)
            word[i] = char((v >> (24 - 8 * i)) & 0xff);
        return word;
    };
    auto chunk = [&](const char *type, const QByteArray &data) {
        // The checksum covers the type and the data but not the length, so these two are joined
        // first and the length is put in front later.
        const QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xffffffffu;
        for (char byte : body) {
            crc ^= quint8(byte);
            // The usual bitwise CRC-32, low bit first. The subtraction gives a mask of all ones
            // when the low bit is set and zero otherwise, so the polynomial is applied only when
            // needed.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return be32(quint32(data.size())) + body + be32(crc ^ 0xffffffffu);
    };
    // The lengths are passed explicitly because some of these bytes are zero, and a plain C string
    // would end at the first of them. The header data comes to 4 + 4 + 5 = 13 bytes, as PNG
    // requires.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
         + chunk("IHDR", be32(100000) + be32(100000) + QByteArray("\x08\x06\x00\x00\x00", 5))
         + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", QByteArray());
}

TEST(ImageCacheTest, HostileFilesFailCleanly)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"garbage", QByteArray("not a picture at all")},
        {"truncatedPNG", QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)},
        {"hugeDeclaredSize", hugePNGHeader()},
        {"empty", QByteArray()},
    };
    ImageCache cache;
    {
        // The header alone declares the size that the decoder refuses.
        const QString probe = dir.filePath(QStringLiteral("probe.png"));
        QFile file(probe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hugePNGHeader());
        file.close();
        // Proves that the header can be read. Otherwise the huge case could fail merely as a
        // malformed file and say nothing about the size. At four bytes a pixel the picture would
        // need 40 GB.
        EXPECT_EQ(QImageReader(probe).size(), QSize(100000, 100000));
    }
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_FALSE(ImageCache::decode(path).has_value()) << c.name;
        bool answered = false;
        // Lives until the end of this round, past the wait for the answer, so the request still
        // has its receiver.
        QObject context;
        cache.request(path, &context, [&](const ImageCache::Result &r) {
            answered = true;
            EXPECT_TRUE(r.failed()) << c.name;
        });
        ASSERT_TRUE(settle([&] { return answered; })) << c.name;
        // A failure is answered but not offered as a cached picture.
        EXPECT_FALSE(cache.cached(path).has_value()) << c.name;
    }
    EXPECT_FALSE(ImageCache::decode(dir.filePath(QStringLiteral("absent.png"))).has_value());
    // A path that exists but is a folder has to fail like an absent one.
    EXPECT_FALSE(ImageCache::decode(dir.path()).has_value());
}

TEST(PageImageViewTest, PercentWidthIsAShareOfTheViewAndCentred)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("p.png"), {800, 400});
    ImageCache cache;
    PageImageView view(imageAttachment(path, Width::percent(75)), cache);
    ASSERT_TRUE(settle([&] { return view.state() == PageImageView::State::shown; }));
    // The view's height depends on its width, so it is asked for at 400 and then applied.
    view.resize(400, view.heightForWidth(400));
    EXPECT_EQ(view.height(), 150);
    // The share is taken of the view, not of the picture: 75% of 400 is 300. The height keeps the
    // 2:1 shape, so 150, and the rest is split evenly: (400 − 300) / 2 = 50 on the left.
    EXPECT_EQ(view.contentRect(), QRectF(50, 0, 300, 150));
}

TEST(PageImageViewTest, CornerHandlesAnswerWithinEightPixels)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("p.png"), {800, 400});
    ImageCache cache;
    PageImageView view(imageAttachment(path, Width::percent(75)), cache);
    ASSERT_TRUE(settle([&] { return view.state() == PageImageView::State::shown; }));
    view.resize(400, view.heightForWidth(400)); // the picture at (50, 0), 300 × 150
    using Corner = PageImageView::Corner;
    EXPECT_FALSE(view.corner({50, 0}).has_value()); // no handles while not selected
    view.setSelection(true, false);
    // Selection alone is not enough; the handles answer only when both arguments are true.
    EXPECT_FALSE(view.corner({50, 0}).has_value());
    view.setSelection(true, true);
    struct Case
    {
        QPointF point;
        std::optional<Corner> corner;
    };
    // The reach is 8 pixels along each axis, edge included, so the area is a square: (58, 8) is 8
    // away from (50, 0) both ways and hits, while (58.5, 8.5) misses. It extends outside the
    // picture too, as (42, -8) shows. The point (345, 146) is 5 and 4 away from the corner at
    // (350, 150).
    const Case cases[] = {
        {{58, 8}, Corner::topLeft},       {{58.5, 8.5}, std::nullopt}, {{42, -8}, Corner::topLeft},
        {{350, 0}, Corner::topRight},     {{50, 150}, Corner::bottomLeft}, {{345, 146}, Corner::bottomRight},
        {{200, 75}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(view.corner(c.point), c.corner) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(PageImageView::resizeCursor(Corner::topLeft), Qt::SizeFDiagCursor);
    EXPECT_EQ(PageImageView::resizeCursor(Corner::topRight), Qt::SizeBDiagCursor);
}

TEST(PageImageViewTest, LateResultsAreDropped)
{
    QTemporaryDir dir;
    const QString first = writePicture(dir, QStringLiteral("first.png"), {100, 50});
    const QString second = writePicture(dir, QStringLiteral("second.png"), {60, 60});
    HeldDecoder held;
    // Set before the cache gets any request, so even the first decode stops at the gate.
    held.held = true;
    ImageCache cache(held.decoder());

    // A view refreshed to another file ignores the first file's picture.
    PageImageView view(imageAttachment(first, Width::fit()), cache);
    EXPECT_EQ(view.state(), PageImageView::State::loading);
    // The first decode is still blocked here, so its answer can only come after the view has moved
    // on.
    view.refresh(imageAttachment(second, Width::fit()));
    // One permit for each of the two files. With fewer, a decode would stay blocked and the wait
    // below would time out.
    held.gate.release(2);
    ASSERT_TRUE(settle([&] { return !cache.isLoading(first) && !cache.isLoading(second); }));
    EXPECT_EQ(view.state(), PageImageView::State::shown);
    view.resize(200, view.heightForWidth(200));
    // The second picture fits at its own size, 60 × 60, centred at (200 − 60) / 2 = 70. The first
    // one, 100 wide, would have started at 50.
    EXPECT_EQ(view.contentRect(), QRectF(70, 0, 60, 60));

    // A view that went (its page is no longer shown) hears nothing.
    const QString third = writePicture(dir, QStringLiteral("third.png"), {10, 10});
    auto *gone = new PageImageView(imageAttachment(third, Width::fit()), cache);
    // Deleted while its decode waits at the gate, so the answer finds no view to go to.
    delete gone;
    held.gate.release();
    ASSERT_TRUE(settle([&] { return !cache.isLoading(third); }));
    // The decode is not wasted when its view goes: the picture is kept for the next request.
    EXPECT_TRUE(cache.cached(third).has_value());
}

TEST(PageImageViewTest, MissingAndUndecodablePicturesShowTheirBox)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nope");
    file.close();
    ImageCache cache;
    PageImageView failing(imageAttachment(broken, Width::fit()), cache);
    ASSERT_TRUE(settle([&] { return failing.state() == PageImageView::State::failed; }));
    // The box names the file, so a reader can tell which picture failed.
    EXPECT_EQ(failing.message(), QStringLiteral("Can’t load image · broken.png"));

    PageAttachment missing = imageAttachment(dir.filePath(QStringLiteral("gone.png")), Width::fit());
    // The state comes from this flag and is there at once, without a decode, so no wait is needed.
    missing.content.image->isMissing = true;
    PageImageView box(missing, cache);
    EXPECT_EQ(box.state(), PageImageView::State::missing);
    EXPECT_EQ(box.message(), QStringLiteral("gone.png can’t be found"));
}

TEST(FileChipViewTest, DetailBadgeAndWidth)
{
    QTemporaryDir dir;
    QFile notes(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // 1200 bytes are shown as 1.2 kB, so a kilobyte counts as 1000 bytes here.
    notes.write(QByteArray(1200, 'x'));
    notes.close();
    struct Case
    {
        const char *name;
        QString file;
        QString badge;
        QString detail;
    };
    // Only "notes" exists on disk, so only its detail has a size; the others fall back to the kind
    // of document. A badge is cut to four letters, "numbers" to "NUMB", while the detail spells
    // the extension out.
    const Case cases[] = {
        {"noExtension", QStringLiteral("notes"), QString(), QStringLiteral("File · 1.2 kB")},
        {"missingPDF", QStringLiteral("report.pdf"), QStringLiteral("PDF"), QStringLiteral("PDF document")},
        {"longExtension", QStringLiteral("data.numbers"), QStringLiteral("NUMB"), QStringLiteral("NUMBERS document")},
    };
    for (const Case &c : cases) {
        RenderBlock::FileChip chip;
        chip.url = QUrl::fromLocalFile(dir.filePath(c.file));
        chip.name = c.file;
        EXPECT_EQ(FileChipView::badge(chip), c.badge) << c.name;
        EXPECT_EQ(FileChipView::detail(chip), c.detail) << c.name;
    }
    RenderBlock::FileChip longName;
    longName.url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")));
    longName.name = QString(400, QLatin1Char('w'));
    // 400 letters would run far past the limit, so the width stops at 360.
    EXPECT_EQ(FileChipView::chipWidth(longName, 1), 360);
    longName.name = QStringLiteral("a.txt");
    const double width = FileChipView::chipWidth(longName, 1);
    EXPECT_LT(width, 360);
    // Short names get a width rounded up to whole pixels, so the text is not cut by a fraction.
    EXPECT_EQ(width, std::ceil(width));

    longName.link.problem = QStringLiteral("The file is outside the folder");
    FileChipView view(longName, 1);
    EXPECT_EQ(view.toolTip(), QStringLiteral("The file is outside the folder"));
}

TEST(LabelledBlockViewTest, CommentsHaveNoEditButton)
{
    int edits = 0;
    LabelledBlockView comment({RenderBlock::Labelled::Kind::comment()}, 1, [&] { ++edits; });
    // Asks whether the button would show if its parent did. The block itself is never shown, so
    // isVisible would be false in every case. A comment hides the button even though an edit
    // action was passed.
    EXPECT_FALSE(comment.editButton()->isVisibleTo(&comment));
    LabelledBlockView html({RenderBlock::Labelled::Kind::html(3)}, 1, [&] { ++edits; });
    ASSERT_TRUE(html.editButton()->isVisibleTo(&html));
    html.editButton()->click();
    EXPECT_EQ(edits, 1);
    // No action is passed for the front matter, and no button is offered.
    LabelledBlockView frontMatter({RenderBlock::Labelled::Kind::frontMatter(2)}, 1, {});
    EXPECT_FALSE(frontMatter.editButton()->isVisibleTo(&frontMatter));
}

} // namespace
} // namespace Tarvel
