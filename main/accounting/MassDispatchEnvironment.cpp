/*
 * Reads the integration setting and shows errors and questions, through the hooks when set and
 * otherwise in modal message boxes.
 */
#include "MassDispatchEnvironment.h"

#include "PravikContext.h"

#include <QApplication>
#include <QMessageBox>

bool Mass_Dispatch_Environment::integration() const
{
    return Ctx && Ctx->Decoded.MassDispatch_Service_Integration;
}

void Mass_Dispatch_Environment::error(const QString& title, const QString& text) const
{
    if (Error) {
        Error(title, text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title, text);
}

bool Mass_Dispatch_Environment::ask(const QString& title, const QString& text) const
{
    if (Ask)
        return Ask(title, text);
    // Closing the box without an answer counts as No, since only Yes passes the comparison.
    return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}
