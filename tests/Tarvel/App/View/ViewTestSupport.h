/*
 * Gives the view tests a way to wait without stopping the event loop, small file and window
 * helpers, and a private set of XDG folders. ProgramHome alters the environment of the whole
 * process, so it has to be made before the code that reads those variables and must outlive the
 * objects and child processes that depend on them.
 */
#pragma once

#include "Tarvel/State/JsonSettingsFormat.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace Tarvel::Testing {

// Processes events between polls, so signals and timers of this thread go on working. The
// condition is asked once more at the end, so a change made by the last round of events still
// counts. It therefore runs at least twice, even when true at once, and must bear repetition.
inline bool waitForCondition(const std::function<bool()> &condition, int timeoutMilliseconds = 8000)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Creates missing parent folders and replaces old content. A failed ASSERT returns from this
// helper alone; the calling test carries on.
inline void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives the first match, or null if no visible window has that name. The caller does not own the
// result.
inline QWidget *visibleWindow(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == objectName)
            return widget;
    }
    return nullptr;
}

// A home of its own for the program: state, settings and the runtime folder (0700)
// in a temporary folder, for this process and for the processes it starts.
class ProgramHome
{
public:
    ProgramHome()
    {
        // Saved before the first set(), since the destructor needs the values from outside.
        m_saved = QProcessEnvironment::systemEnvironment();
        ::chmod(QFile::encodeName(m_root.path()).constData(), 0700);
        QDir(m_root.path()).mkpath(QStringLiteral("run"));
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
        set("XDG_DATA_HOME", path(QStringLiteral("data")));
        set("XDG_CONFIG_HOME", path(QStringLiteral("config")));
        set("XDG_RUNTIME_DIR", runtime());
    }
    ~ProgramHome()
    {
        // Puts back old values and removes variables that were not set before, because an empty
        // variable is not the same as an absent one. The members are destroyed after this body, so
        // the temporary folder goes once nothing in the environment points to it.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString key = QString::fromLatin1(name);
            if (m_saved.contains(key))
                qputenv(name, m_saved.value(key).toLocal8Bit());
            else
                qunsetenv(name);
        }
    }

    // Only builds the path; the file or folder need not exist.
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString runtime() const { return m_root.filePath(QStringLiteral("run")); }

private:
    static void set(const char *name, const QString &value) { qputenv(name, QFile::encodeName(value)); }

    QTemporaryDir m_root;
    QProcessEnvironment m_saved;
};

} // namespace Tarvel::Testing
