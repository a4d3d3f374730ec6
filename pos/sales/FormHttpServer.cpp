/*
 * Shows a small dialog whose one label says that the handheld terminal server does not work yet;
 * no server is started.
 */
#include "FormHttpServer.h"

#include <QLabel>
#include <QVBoxLayout>

FormHttpServer::FormHttpServer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormHttpServer"));
    setWindowTitle(QStringLiteral("Tavlo - El Terminali Sunucusu"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("El terminali sunucusu bu sürümde henüz çalışmıyor."), this));
    resize(420, 120);
}
