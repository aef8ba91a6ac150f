/*
 * Turns an alert description into a message box and reports the choice as a button index plus the
 * state of the optional check box. The box opens without blocking, so present returns before there
 * is an answer. Two signals can deliver it, a button click or the destruction of the box, and a
 * shared flag lets only the first one through.
 */
#include "Tarvel/Flows/View/PageOperationAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Tarvel {

void PageOperationAlerts::present(const PageOperationAlert &alert, std::function<void(PageOperationAnswer)> answered)
{
    auto *box = new QMessageBox(m_window ? m_window->window() : nullptr);
    box->setObjectName(QStringLiteral("pageOperationAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window there is nothing to be modal to, so the box blocks the whole application
    // instead.
    box->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setInformativeText(alert.informative);

    QList<PageOperationAlert::Button> buttons = alert.buttons;
    if (buttons.isEmpty())
        buttons.append({QCoreApplication::translate("Tarvel::PageOperationAlerts", "OK"), false, true, true});
    // Keeps the order of the alert's buttons, since the platform may lay them out differently and
    // the answer is an index into this list.
    QList<QAbstractButton *> made;
    QPushButton *defaultButton = nullptr;
    for (const PageOperationAlert::Button &wanted : std::as_const(buttons)) {
        QPushButton *button = box->addButton(wanted.title, wanted.destructive ? QMessageBox::DestructiveRole
                                                         : wanted.escapeKey  ? QMessageBox::RejectRole
                                                                           : QMessageBox::AcceptRole);
        // An auto-default button becomes the default when it gets focus, which would override the
        // one marked for Return.
        button->setAutoDefault(false);
        if (wanted.returnKey)
            defaultButton = button;
        if (wanted.escapeKey)
            box->setEscapeButton(button);
        made.append(button);
    }
    box->setDefaultButton(defaultButton);
    if (!defaultButton) {
        for (QAbstractButton *button : std::as_const(made))
            static_cast<QPushButton *>(button)->setDefault(false);
    }
    QCheckBox *suppression = nullptr;
    if (alert.suppression) {
        suppression = new QCheckBox(*alert.suppression, box);
        box->setCheckBox(suppression);
    }
    // One answer per box, whichever way it closes.
    auto delivered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [=](QAbstractButton *clicked) {
        if (*delivered)
            return;
        *delivered = true;
        answered({int(made.indexOf(clicked)), suppression && suppression->isChecked()});
    });
    // Covers a box that goes away without a click, for instance together with its parent window:
    // the answer is index -1. The check box is already destroyed by then, so its state is not
    // read.
    QObject::connect(box, &QObject::destroyed, [=] {
        if (!*delivered) {
            *delivered = true;
            answered({-1, false});
        }
    });
    box->open();
}

void PageOperationAlerts::beep()
{
    QApplication::beep();
}

} // namespace Tarvel
