#include "FloorWindow.h"

#include "ModuleTavlo.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

FloorWindow::FloorWindow(TavloShell& shell, const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent), m_shell(shell)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setStyleSheet(QStringLiteral("FloorWindow, FormDineOut, FormDineIn { background: black; } QLabel { color: white; }"));
    resize(800, 500);
    const QString icons = shell.context().Icon_Folder;
    auto* layout = new QVBoxLayout(this);
    m_operator = new QLabel(this);
    layout->addWidget(m_operator);
    layout->addStretch(1);
    auto make = [&](const QString& caption, const QString& icon, QColor colour) {
        auto* b = new UCButton(this);
        b->setMinimumSize(180, 48);
        b->SetCaption(caption);
        b->SetIcon(icons, icon);
        b->SetBackColor(colour);
        layout->addWidget(b);
        return b;
    };
    m_suspend = make(QStringLiteral("Askıya Al"), QStringLiteral("Needle.Png"), QColor(70, 70, 70));
    m_logOut = make(QStringLiteral("Oturumu Kapat"), QStringLiteral("Cancel.png"), QColor(70, 70, 70));
    m_close = make(QStringLiteral("Kapat"), QStringLiteral("Delete.Png"), QColor(124, 4, 1));
    connect(m_suspend, &UCButton::Clicked, this, &FloorWindow::Log_Out);
    connect(m_logOut, &UCButton::Clicked, this, &FloorWindow::Log_Out);
    connect(m_close, &UCButton::Clicked, this, &FloorWindow::Ask_To_Close);
    shell.Register_Floor_Window(this);
}

void FloorWindow::Operator_Logged_On(qint32 employee)
{
    TavloContext& ctx = m_shell.context();
    setEnabled(true);
    TavloShell::Set_Window_Alpha(this, 250);
    ctx.Current_Operator = TavloPreferences::Operator_Logged_On(ctx.db(), employee, ctx.POS.User_Sets_Price);
    m_operator->setText(QStringLiteral("Kullanıcı: %1").arg(ctx.Current_Operator.Name));
    lockedChanged(false);
}

void FloorWindow::Log_Out()
{
    m_shell.context().Current_Operator = {};
    m_operator->clear();
    activateWindow();
    lockIfNobody();
}

QString FloorWindow::closeQuestion() const
{
    return QStringLiteral("Programdan çıkmak istediğinize emin misiniz?");
}

bool FloorWindow::Ask_To_Close()
{
    // An empty question: nothing would stop with the program, so it ends without asking.
    const QString question = closeQuestion();
    if (!question.isEmpty() && m_shell.Show_Message(QStringLiteral("Needle.Png"), question, 3) != 1)
        return false;
    ModuleTavlo::Write_Log(m_shell.context(), QStringLiteral("DESTRUCT PROJECT()"), 0,
                           QStringLiteral("PROGRAM TERMINATED BY USER"));
    m_ending = true;
    close();
    return true;
}

void FloorWindow::lockIfNobody()
{
    if (m_shell.context().Current_Operator.EMP_Sequence != -1 || m_shell.isLocked())
        return;
    lockedChanged(true);
    m_shell.Lock_Screen();
}

bool FloorWindow::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    // The first activation (or showing, where the platform activates nothing) finds nobody
    // logged on and locks; the lock waits for the event to finish.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &FloorWindow::lockIfNobody, Qt::QueuedConnection);
    return handled;
}

void FloorWindow::closeEvent(QCloseEvent* e)
{
    if (!m_ending) {
        e->ignore();
        Ask_To_Close();
        return;
    }
    e->accept();
    ModuleTavlo::Destruct_Project(m_shell.context());
    QCoreApplication::processEvents();
    QCoreApplication::exit(0);
}
