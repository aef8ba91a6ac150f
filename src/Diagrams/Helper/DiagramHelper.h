#pragma once

#include "Diagrams/DiagramHost/DiagramMessage.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QSocketNotifier;

namespace Tarvel {

class WebEngineDiagramPage;

// The drawing process's side of the messages: reads frames from one file descriptor,
// runs each page the program opens in a web engine page of its own, and writes the
// answers to another. The end of its input quits the application with 0; a malformed
// frame quits it with 2, before anything else is read.
class DiagramHelper : public QObject
{
    Q_OBJECT
public:
    DiagramHelper(int input, int output, QObject *parent = nullptr);
    ~DiagramHelper() override;

private:
    void readInput();
    void handle(const DiagramMessage &message);
    void send(const DiagramMessage &message);
    void quit(int code);

    int m_input;
    int m_output;
    QSocketNotifier *m_notifier = nullptr;
    DiagramFrameReader m_reader;
    QHash<qint64, QPointer<WebEngineDiagramPage>> m_pages;
    bool m_quitting = false;
};

} // namespace Tarvel
