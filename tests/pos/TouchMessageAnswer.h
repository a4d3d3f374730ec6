#pragma once

#include "FormDialog.h"
#include "UCButton.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs `act`; a touch message box that it opens is read and closed with "Tamam". Returns the
// message's text, empty when none was shown.
inline QString Answer_Touch_Message(const std::function<void()>& act)
{
    QString shown;
    // Dropped on return: it must not fire later, when no box was shown.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget())) {
            shown = box->label()->text();
            QTest::mouseClick(box->button(2), Qt::LeftButton);
        }
    });
    closer.start(0);
    act();
    return shown;
}
