#pragma once

#include "Diagrams/DiagramHost/DiagramPage.h"

#include <QHash>
#include <QPointer>

class QWebEngineProfile;

namespace Tarvel {

class DrawingWebPage;

// The host page in an off-the-record web engine page of its own profile, with the
// engine scheme and the request guard installed; it is never shown.
class WebEngineDiagramPage : public DiagramPage
{
    Q_OBJECT
public:
    explicit WebEngineDiagramPage(QObject *parent = nullptr);
    ~WebEngineDiagramPage() override;

    void load() override;
    void draw(const QString &notation, const QString &source, bool dark, int page,
              std::function<void(ScriptReply)> done) override;
    void printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done) override;

    // Runs a script in the loaded page and hands its value to done, for tests.
    void runScript(const QString &script, std::function<void(const QVariant &)> done = {});

    // Sets what the web engine needs before the application object exists: shared
    // OpenGL contexts, no background networking, no sandbox when running as root, and
    // the engine scheme.
    static void prepareApplication();

private:
    void reply(int id, const QVariant &value, const std::optional<QString> &error);

    QWebEngineProfile *m_profile = nullptr;
    DrawingWebPage *m_page = nullptr;
    bool m_loading = false;
    int m_nextCall = 0;
    QHash<int, std::function<void(ScriptReply)>> m_calls;
    friend class DrawingWebPage;
};

} // namespace Tarvel
