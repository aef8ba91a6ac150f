// The Russian catalog against the texts in the code: lupdate extracts every
// translatable text of src/ into a fresh catalog, and each must have a finished
// Russian text in translations/tarvel_ru.ts with the same placeholders.

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// One message of a catalog. Context, source and comment together identify it, so the same source
// text may occur more than once with different translations.
struct Message
{
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    bool finished = false;
    QStringList translations; // one, or the plural forms
};

// Streams through the file and returns the messages in file order. A file that cannot be opened
// gives an empty list; malformed XML gives what was read up to the fault. Both set error, which is
// otherwise left as it was, so the caller must pass in an empty string and check it after each
// call.
QList<Message> readCatalog(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            // A context names itself once, ahead of its messages, so the name is kept until the
            // next one replaces it.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            Message message;
            message.context = context;
            message.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
            // Reads on to the closing message tag. The atEnd test is needed for a broken file,
            // where that tag never comes.
            while (!(xml.isEndElement() && xml.name() == u"message") && !xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"source") {
                    message.source = xml.readElementText();
                } else if (xml.name() == u"comment") {
                    message.comment = xml.readElementText();
                } else if (xml.name() == u"translation") {
                    const QStringView type = xml.attributes().value(QLatin1String("type"));
                    // A finished translation has no type attribute; others are marked, for example
                    // as unfinished.
                    message.finished = type.isEmpty();
                    // A plural message keeps its texts in numerusform children. Reading the
                    // element as plain text would run into a child and raise an error, so the
                    // forms are left to later turns of this loop.
                    if (!message.numerus) {
                        message.translations.append(xml.readElementText());
                    }
                } else if (xml.name() == u"numerusform") {
                    message.translations.append(xml.readElementText());
                }
            }
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Returns each marker once, in sorted order, so that a translation may move or repeat them: "%2 of
// %1, %1" gives %1 and %2.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:\\d+|n)"));
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found.append(match.captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

TEST(TranslationsTest, EveryTextInTheCodeHasAFinishedRussianTranslation)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString extracted = scratch.filePath(QStringLiteral("extracted_ru.ts"));
    QProcess lupdate;
    lupdate.start(QStringLiteral(TARVEL_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-I"),
                   QStringLiteral(TARVEL_SOURCE_ROOT "/src"), QStringLiteral("-recursive"),
                   QStringLiteral(TARVEL_SOURCE_ROOT "/src"), QStringLiteral("-ts"), extracted});
    // Waits up to two minutes. This is also false when the program could not be started.
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QString error;
    const QList<Message> inCode = readCatalog(extracted, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Without a lower limit, an extraction that found nothing would leave the loop below empty and
    // the test would pass.
    ASSERT_GT(inCode.size(), 100);
    const QList<Message> catalog = readCatalog(QStringLiteral(TARVEL_SOURCE_ROOT "/translations/tarvel_ru.ts"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The check goes one way: catalog entries that match no text in the code are never looked up
    // and do not fail the test.
    QMap<std::tuple<QString, QString, QString>, Message> byKey;
    for (const Message &message : catalog)
        byKey.insert({message.context, message.source, message.comment}, message);

    for (const Message &text : inCode) {
        const std::string where = (text.context + QStringLiteral(" / ") + text.source).toStdString();
        const auto found = byKey.constFind({text.context, text.source, text.comment});
        if (found == byKey.cend()) {
            ADD_FAILURE() << "no Russian text for " << where;
            continue;
        }
        EXPECT_TRUE(found->finished) << "unfinished: " << where;
        EXPECT_EQ(found->numerus, text.numerus) << "plural forms differ: " << where;
        // Russian has three plural forms, as in 1 страница, 2 страницы, 5 страниц; an ordinary
        // message has one text.
        EXPECT_EQ(found->translations.size(), text.numerus ? 3 : 1) << where;
        for (const QString &translation : found->translations) {
            EXPECT_FALSE(translation.isEmpty()) << "empty: " << where;
            // A plural form may spell the number out ("одна страница") and leave %n away.
            if (!text.numerus || translation.contains(u'%')) {
                // A plural form with any percent sign must have the full set: for a source with %n
                // and %1, a form with only %1 fails.
                EXPECT_EQ(placeholders(translation), placeholders(text.source))
                    << where << " → " << translation.toStdString();
            }
        }
    }
}

} // namespace
} // namespace Tarvel
