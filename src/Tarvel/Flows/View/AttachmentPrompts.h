#pragma once

#include "Preview/Clipboard/SameNameChoice.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace Tarvel {

// The two questions a page asks while a file is added to it: what to do when the
// name is taken among its attachments, and whether to replace such a file. Each is
// an alert opened with open() on the window for alerts; the answer comes back on the
// main thread once the user has chosen.
class AttachmentPrompts
{
    Q_DECLARE_TR_FUNCTIONS(AttachmentPrompts)

public:
    // The responses of present: the first button 1000, the second 1001, the third
    // 1002; anything else when the alert ends otherwise.
    static constexpr int firstButton = 1000;
    static constexpr int noButton = 0;

    // The active window, else the first visible main window; none without either.
    static QWidget *windowForAlerts();

    // Shows the prepared alert as a sheet on window, or application-modal when there
    // is none, and answers with the index of the clicked button plus firstButton: in
    // the order the alerts below add them, else in the order the box lists them.
    // Takes ownership of the alert.
    static void present(QMessageBox *alert, std::function<void(int response)> answer, QWidget *window);
    static void present(QMessageBox *alert, std::function<void(int response)> answer)
    {
        present(alert, std::move(answer), windowForAlerts());
    }

    // name: the existing file's name; keepBothName: the name the new file gets when
    // both are kept; usedBy: how many pages use the existing file.
    static void askSameName(const QString &name, const QString &keepBothName, int usedBy,
                            std::function<void(SameNameChoice)> answer);
    // True only for "Replace".
    static void confirmReplace(const QString &name, int usedBy, std::function<void(bool replace)> answer);

    // The alerts as they are shown, for present.
    static QMessageBox *sameNameAlert(const QString &name, const QString &keepBothName, int usedBy);
    static QMessageBox *replaceAlert(const QString &name, int usedBy);
    // The alert's buttons in the order of their responses.
    static QList<QAbstractButton *> orderedButtons(const QMessageBox &alert);
    // The first three buttons pick keepBoth, useExisting and replace; anything else
    // is cancel.
    static SameNameChoice sameNameChoice(int response);
};

} // namespace Tarvel
