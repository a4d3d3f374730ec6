#include "FormCIDMain.h"

#include "PravikContext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

FormCIDMain::FormCIDMain(PravikContext& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx)
{
    setWindowTitle(ctx.Product_Title + QStringLiteral(" " ORDOLIN_TITLE_VERSION));
    auto* label = new QLabel(ctx.Product_Title, this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}

void FormCIDMain::closeEvent(QCloseEvent* event)
{
    // Every other window goes first, then the connection of the run.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    if (m_ctx.DB_Connection)
        m_ctx.DB_Connection->close();
    event->accept();
}
