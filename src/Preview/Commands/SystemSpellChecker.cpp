#include "Preview/Commands/SystemSpellChecker.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QStringDecoder>
#include <QStringEncoder>

#ifdef TARVEL_HAS_HUNSPELL
#include <hunspell/hunspell.hxx>
#endif

#include <mutex>
#include <utility>
#include <vector>

namespace Tarvel {

#ifdef TARVEL_HAS_HUNSPELL
namespace {

class HunspellChecker : public SpellChecker
{
public:
    struct Dictionary
    {
        std::unique_ptr<Hunspell> speller;
        QString encoding; // of the dictionary's words
    };

    explicit HunspellChecker(std::vector<Dictionary> dictionaries) : m_dictionaries(std::move(dictionaries)) {}

    bool isCorrect(QStringView word) const override
    {
        // Hunspell keeps per-call state: one caller at a time.
        const std::lock_guard lock(m_mutex);
        for (const Dictionary &dictionary : m_dictionaries) {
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

private:
    std::vector<Dictionary> m_dictionaries;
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
            auto speller = std::make_unique<Hunspell>(QFile::encodeName(affix).constData(),
                                                      QFile::encodeName(words).constData());
            QString encoding = QString::fromStdString(speller->get_dict_encoding());
            if (encoding.isEmpty())
                encoding = QStringLiteral("ISO-8859-1");
            dictionaries.push_back({std::move(speller), encoding});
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
