/*
 * Creates the two buttons as children of the dialog, connects them and returns their layout, still
 * without a parent.
 */
#include "DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* Dialog_Button_Row(QDialog* dialog, DialogButton accept, DialogButton reject,
                               const std::function<void()>& onAccept)
{
    auto* yes = new QPushButton(QString::fromUtf8(accept.caption), dialog);
    yes->setObjectName(QLatin1String(accept.name));
    auto* no = new QPushButton(QString::fromUtf8(reject.caption), dialog);
    no->setObjectName(QLatin1String(reject.name));
    // Nothing here closes the dialog on the first button; `onAccept` has to call accept() itself.
    QObject::connect(yes, &QPushButton::clicked, dialog, onAccept);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width, pushing both buttons right.
    row->addStretch();
    row->addWidget(yes);
    row->addWidget(no);
    return row;
}
