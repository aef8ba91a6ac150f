#include "Preview/Commands/SystemSpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QStringDecoder>
#include <QStringEncoder>

#ifdef TARVEL_HAS_HUNSPELL
#include <hunspell/hunspell.hxx>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Tarvel {

#ifdef TARVEL_HAS_HUNSPELL
namespace {

// Calls found(script) for the characters of text in order until it returns true.
template<class Found>
bool forEachScript(QStringView text, Found found)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (found(QChar::script(character)))
            return true;
    }
    return false;
}

// The scripts of the letters a dictionary can accept: those of its stems and of the
// texts its affixes add. Empty when that cannot be told (an unknown encoding, input
// conversions): then the dictionary may accept any word.
QSet<QChar::Script> dictionaryScripts(const QString &affixPath, const QString &wordsPath, QString &encoding)
{
    encoding = QStringLiteral("ISO-8859-1");
    QFile affix(affixPath);
    QFile words(wordsPath);
    if (!affix.open(QIODevice::ReadOnly) || !words.open(QIODevice::ReadOnly))
        return {};
    const QByteArray affixBytes = affix.readAll();
    QList<QByteArray> affixLines = affixBytes.split('\n');
    for (const QByteArray &line : std::as_const(affixLines)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "SET")
            encoding = QString::fromLatin1(fields[1]);
        if (!fields.isEmpty() && (fields[0] == "ICONV" || fields[0] == "IGNORE"))
            return {}; // words are converted before the lookup
    }
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        return {};
    QSet<QChar::Script> scripts;
    const auto addScripts = [&scripts](QStringView text) {
        forEachScript(text, [&scripts](QChar::Script script) {
            if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
                scripts.insert(script);
            return false;
        });
    };
    for (const QByteArray &line : std::as_const(affixLines)) {
        // PFX/SFX flag strip add[/flags] condition …; a header's fourth field is a count.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 4 && (fields[0] == "PFX" || fields[0] == "SFX")) {
            const qsizetype slash = fields[3].indexOf('/');
            addScripts(QString(decoder.decode(slash < 0 ? fields[3] : fields[3].left(slash))));
        }
    }
    const QString text = decoder.decode(words.readAll());
    if (decoder.hasError())
        return {};
    // One stem a line (the first line is their count), flags after a slash that no
    // backslash escapes, morphological fields after a tab; a space may be inside a
    // stem, and what follows it is read along.
    qsizetype start = text.indexOf(u'\n');
    while (start >= 0 && start < text.size()) {
        ++start;
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype stem = start;
        while (stem < end && text[stem] != u'\t' && (text[stem] != u'/' || (stem > start && text[stem - 1] == u'\\')))
            ++stem;
        addScripts(QStringView(text).mid(start, stem - start));
        start = end;
    }
    return scripts;
}

// Runs `changed` on the main thread, where receivers are destroyed, if `receiver` is still there.
void deliverOnMainThread(QPointer<QObject> receiver, std::function<void()> changed)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [receiver = std::move(receiver), changed = std::move(changed)] {
            if (receiver)
                changed();
        },
        Qt::QueuedConnection);
}

class HunspellChecker : public SpellChecker, public std::enable_shared_from_this<HunspellChecker>
{
public:
    struct Dictionary
    {
        QString affix;
        QString words;
        // Of the letters its words are written in; empty: any word may be its.
        QSet<QChar::Script> scripts;
        // Published complete, under the checker's lock; a later dictionary is loaded
        // on a worker when first asked for a word it may know.
        std::unique_ptr<Hunspell> speller;
        QString encoding; // of the dictionary's words
        bool loading = false;

        void load()
        {
            speller = std::make_unique<Hunspell>(QFile::encodeName(affix).constData(),
                                                 QFile::encodeName(words).constData());
            encoding = encodingOf(*speller);
        }

        static QString encodingOf(Hunspell &speller)
        {
            const QString encoding = QString::fromStdString(speller.get_dict_encoding());
            return encoding.isEmpty() ? QStringLiteral("ISO-8859-1") : encoding;
        }

        bool mayKnow(QStringView word) const
        {
            return scripts.isEmpty()
                || forEachScript(word, [this](QChar::Script script) { return scripts.contains(script); });
        }
    };

    explicit HunspellChecker(std::vector<Dictionary> dictionaries) : m_dictionaries(std::move(dictionaries)) {}

    bool isCorrect(QStringView word) const override
    {
        // Hunspell keeps per-call state: one caller at a time.
        const std::lock_guard lock(m_mutex);
        for (std::size_t index = 0; index < m_dictionaries.size(); ++index) {
            const Dictionary &dictionary = m_dictionaries[index];
            if (!dictionary.speller) {
                // A word with no letter of the dictionary's scripts is none of its words.
                if (!dictionary.mayKnow(word))
                    continue;
                // Until the dictionary is in, such a word is taken as correct, as every
                // word is before the first one loads; listeners hear when to ask again.
                startLoading(index);
                ++m_provisionalAnswers;
                return true;
            }
            QStringEncoder encoder(dictionary.encoding.toLatin1().constData(), QStringEncoder::Flag::Stateless);
            if (!encoder.isValid())
                continue;
            const QByteArray bytes = encoder.encode(word);
            if (encoder.hasError())
                continue; // a word the dictionary's encoding cannot write is not of its language
            if (dictionary.speller->spell(bytes.toStdString()))
                return true;
        }
        return false;
    }

    void whenAnswersChange(QObject *receiver, std::function<void()> changed) const override
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_listeners, [](const auto &listener) { return listener.first.isNull(); });
        m_listeners.emplace_back(receiver, std::move(changed));
    }

    quint64 provisionalAnswerCount() const override { return m_provisionalAnswers.load(std::memory_order_relaxed); }

    int loadedCount() const
    {
        const std::lock_guard lock(m_mutex);
        return int(std::count_if(m_dictionaries.begin(), m_dictionaries.end(),
                                 [](const Dictionary &dictionary) { return dictionary.speller != nullptr; }));
    }

private:
    // Called with the lock held.
    void startLoading(std::size_t index) const
    {
        if (std::exchange(m_dictionaries[index].loading, true))
            return;
        QThreadPool::globalInstance()->start([self = shared_from_this(), index] { self->loadInBackground(index); });
    }

    void loadInBackground(std::size_t index) const
    {
        // The paths never change after construction: read without the lock.
        const Dictionary &dictionary = m_dictionaries[index];
        auto speller = std::make_unique<Hunspell>(QFile::encodeName(dictionary.affix).constData(),
                                                  QFile::encodeName(dictionary.words).constData());
        QString encoding = Dictionary::encodingOf(*speller);
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;
        {
            const std::lock_guard lock(m_mutex);
            m_dictionaries[index].encoding = std::move(encoding);
            m_dictionaries[index].speller = std::move(speller);
            m_dictionaries[index].loading = false;
            listeners = m_listeners;
        }
        for (auto &[receiver, changed] : listeners)
            deliverOnMainThread(std::move(receiver), std::move(changed));
    }

    mutable std::vector<Dictionary> m_dictionaries;
    mutable std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_listeners;
    mutable std::atomic<quint64> m_provisionalAnswers{0};
    mutable std::mutex m_mutex;
};

} // namespace
#endif

std::shared_ptr<const SpellChecker> makeSystemSpellChecker(const QStringList &dictionaryFolders,
                                                           const QStringList &languages)
{
#ifdef TARVEL_HAS_HUNSPELL
    const QStringList folders = dictionaryFolders.isEmpty() ? QStringList{QStringLiteral("/usr/share/hunspell")}
                                                            : dictionaryFolders;
    const QStringList names = languages.isEmpty() ? QStringList{QStringLiteral("en_US"), QStringLiteral("ru_RU")}
                                                  : languages;
    std::vector<HunspellChecker::Dictionary> dictionaries;
    for (const QString &name : names) {
        for (const QString &folder : folders) {
            const QString affix = folder + u'/' + name + QLatin1String(".aff");
            const QString words = folder + u'/' + name + QLatin1String(".dic");
            if (!QFile::exists(affix) || !QFile::exists(words))
                continue;
            HunspellChecker::Dictionary dictionary{affix, words, {}, nullptr, {}, false};
            // The first dictionary is loaded at once; a later one when a word of its
            // scripts comes that the earlier ones do not know.
            if (dictionaries.empty())
                dictionary.load();
            else
                dictionary.scripts = dictionaryScripts(affix, words, dictionary.encoding);
            dictionaries.push_back(std::move(dictionary));
            break;
        }
    }
    if (dictionaries.empty())
        return nullptr;
    return std::make_shared<HunspellChecker>(std::move(dictionaries));
#else
    Q_UNUSED(dictionaryFolders);
    Q_UNUSED(languages);
    return nullptr;
#endif
}

int loadedDictionaryCount(const SpellChecker &checker)
{
#ifdef TARVEL_HAS_HUNSPELL
    if (const auto *hunspell = dynamic_cast<const HunspellChecker *>(&checker))
        return hunspell->loadedCount();
#endif
    Q_UNUSED(checker);
    return 0;
}

std::shared_ptr<const SpellChecker> sharedSystemSpellChecker()
{
    static const std::shared_ptr<const SpellChecker> checker = makeSystemSpellChecker();
    return checker;
}

namespace {

struct BackgroundLoad
{
    using Ready = std::function<void(std::shared_ptr<const SpellChecker>)>;
    std::mutex mutex;
    bool started = false;
    bool done = false;
    std::shared_ptr<const SpellChecker> checker;
    std::vector<std::pair<QPointer<QObject>, Ready>> waiting;
};

BackgroundLoad &backgroundLoad()
{
    static BackgroundLoad load;
    return load;
}

void deliver(QPointer<QObject> receiver, BackgroundLoad::Ready ready, std::shared_ptr<const SpellChecker> checker)
{
    // Checked on the main thread, where receivers are destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, ready = std::move(ready), checker = std::move(checker)] {
            if (receiver)
                ready(checker);
        },
        Qt::QueuedConnection);
}

} // namespace

void whenSystemSpellCheckerLoaded(QObject *receiver, std::function<void(std::shared_ptr<const SpellChecker>)> ready)
{
    BackgroundLoad &load = backgroundLoad();
    std::unique_lock lock(load.mutex);
    if (load.done) {
        std::shared_ptr<const SpellChecker> checker = load.checker;
        lock.unlock();
        deliver(receiver, std::move(ready), std::move(checker));
        return;
    }
    load.waiting.emplace_back(receiver, std::move(ready));
    if (std::exchange(load.started, true))
        return;
    lock.unlock();
    QThreadPool::globalInstance()->start([] {
        std::shared_ptr<const SpellChecker> checker = makeSystemSpellChecker();
        BackgroundLoad &load = backgroundLoad();
        std::vector<std::pair<QPointer<QObject>, BackgroundLoad::Ready>> waiting;
        {
            const std::lock_guard lock(load.mutex);
            load.checker = checker;
            load.done = true;
            waiting.swap(load.waiting);
        }
        for (auto &[receiver, ready] : waiting)
            deliver(std::move(receiver), std::move(ready), checker);
    });
}

} // namespace Tarvel
