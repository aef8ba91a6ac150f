/*
 * Builds the two alerts about attachment names and turns the clicked button into an answer.
 * Buttons are numbered as they are added, because a message box arranges them by role and
 * platform. present shows an alert and reports firstButton plus that number, or noButton;
 * askSameName and confirmReplace translate the number into a choice or a bool.
 */
#include "Tarvel/Flows/View/AttachmentPrompts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace Tarvel {

namespace {

// The message box lists its buttons by role; the answer goes by the order they were added.
constexpr char responseOrder[] = "responseOrder";

// The alert's own property serves as the counter for the next button. A property not yet set reads
// as 0, so the first button gets 0, the second 1, and the alert holds 2 after both.
QPushButton *addOrdered(QMessageBox *alert, const QString &text, QMessageBox::ButtonRole role)
{
    const int order = alert->property(responseOrder).toInt();
    QPushButton *button = alert->addButton(text, role);
    button->setProperty(responseOrder, order);
    alert->setProperty(responseOrder, order + 1);
    return button;
}

} // namespace

QWidget *AttachmentPrompts::windowForAlerts()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

void AttachmentPrompts::present(QMessageBox *alert, std::function<void(int)> answer, QWidget *window)
{
    // setParent would otherwise reset the window flags and embed the alert in the window as a
    // plain child; the Dialog flag keeps it a window of its own.
    alert->setParent(window, alert->windowFlags() | Qt::Dialog);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is given once, also when the window goes while the sheet is up.
    auto answered = std::make_shared<bool>(false);
    // Two signals can end the alert, and both may arrive, since closing also deletes it. Whichever
    // comes first sets the shared flag, and the other then does nothing.
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, answer, answered] {
        if (std::exchange(*answered, true))
            return;
        QAbstractButton *clicked = alert->clickedButton();
        // A click on the third button gives index 2 and the response 1002. No clicked button, or
        // one not in the list, gives -1 and so noButton.
        const qsizetype index = clicked ? orderedButtons(*alert).indexOf(clicked) : -1;
        answer(index < 0 ? noButton : firstButton + int(index));
    });
    // Covers a parent window that is destroyed and takes the alert along without finished being
    // emitted. The lambda must not touch the alert, which is already being torn down.
    QObject::connect(alert, &QObject::destroyed, [answer, answered] {
        if (!std::exchange(*answered, true))
            answer(noButton);
    });
    if (window) {
        alert->open(); // a sheet: modal to its window only
    } else {
        alert->setWindowModality(Qt::ApplicationModal);
        alert->show();
    }
}

QList<QAbstractButton *> AttachmentPrompts::orderedButtons(const QMessageBox &alert)
{
    QList<QAbstractButton *> buttons = alert.buttons();
    // Buttons without a number read as 0, and the stable sort then leaves them in the box's order,
    // so an alert prepared elsewhere works too.
    std::stable_sort(buttons.begin(), buttons.end(), [](const QAbstractButton *a, const QAbstractButton *b) {
        return a->property(responseOrder).toInt() < b->property(responseOrder).toInt();
    });
    return buttons;
}

SameNameChoice AttachmentPrompts::sameNameChoice(int response)
{
    // Unsigned subtraction sends responses below firstButton to the default: 1001 gives 1,
    // useExisting, while noButton wraps round to a huge value and gives cancel.
    switch (unsigned(response) - unsigned(firstButton)) {
    case 0:
        return SameNameChoice::keepBoth;
    case 1:
        return SameNameChoice::useExisting;
    case 2:
        return SameNameChoice::replace;
    default:
        return SameNameChoice::cancel;
    }
}

QMessageBox *AttachmentPrompts::sameNameAlert(const QString &name, const QString &keepBothName, int usedBy)
{
    auto *alert = new QMessageBox;
    alert->setObjectName(QStringLiteral("sameNameAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setText(tr("%1 already exists in this page’s attachments").arg(name));
    alert->setInformativeText(usedBy == 0 ? tr("No page uses the existing file.")
                              : usedBy == 1
                                  ? tr("The existing file is used by %n page.", nullptr, usedBy)
                                  : tr("The existing file is used by %n pages.", nullptr, usedBy));
    // The order of these three calls is what sameNameChoice relies on, so a new button must go
    // after them.
    QPushButton *keepBoth = addOrdered(alert, tr("Keep Both (%1)").arg(keepBothName), QMessageBox::AcceptRole);
    addOrdered(alert, tr("Use Existing File"), QMessageBox::AcceptRole);
    addOrdered(alert, tr("Replace…"), QMessageBox::ActionRole);
    alert->setDefaultButton(keepBoth);
    return alert;
}

QMessageBox *AttachmentPrompts::replaceAlert(const QString &name, int usedBy)
{
    auto *alert = new QMessageBox;
    alert->setObjectName(QStringLiteral("replaceAttachmentAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setText(tr("Replace “%1”?").arg(name));
    const QString usage = usedBy == 0 ? tr("No page uses it now.")
                          : usedBy == 1
                              ? tr("%n page uses it and will show the new file.", nullptr, usedBy)
                              : tr("%n pages use it and will show the new file.", nullptr, usedBy);
    alert->setInformativeText(usage + u' ' + tr("The old file is moved to the Trash."));
    addOrdered(alert, tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton *cancel = addOrdered(alert, tr("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both pick Cancel, so replacing takes a deliberate click. Cancel answers
    // 1001, which confirmReplace reports as false.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return alert;
}

void AttachmentPrompts::askSameName(const QString &name, const QString &keepBothName, int usedBy,
                                    std::function<void(SameNameChoice)> answer)
{
    present(sameNameAlert(name, keepBothName, usedBy),
            [answer = std::move(answer)](int response) { answer(sameNameChoice(response)); });
}

void AttachmentPrompts::confirmReplace(const QString &name, int usedBy, std::function<void(bool)> answer)
{
    present(replaceAlert(name, usedBy), [answer = std::move(answer)](int response) { answer(response == firstButton); });
}

} // namespace Tarvel
