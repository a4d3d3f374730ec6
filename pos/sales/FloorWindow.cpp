/*
 * Runs the life cycle of a floor window: locking when nobody is logged on, log-on and log-out,
 * dimming behind the log control, and ending the program. The shell's context holds the current
 * operator, and lockIfNobody decides from it whether to lock. The close button calls Dim, a
 * log-control button goes through Undim to Close_Operation, and a confirmed close question leads
 * to End_Program, which sets m_ending so that closeEvent lets the window go.
 */
#include "FloorWindow.h"

#include "FormOrderManager.h"
#include "ModuleScreenCapture.h"
#include "ModuleTavlo.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCLogControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

// The shell is kept by reference and must outlive the window.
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
    // Each window places the close button itself.
    m_close = new UCButton(this);
    m_close->SetIcon(icons, QStringLiteral("Abondan.png"));
    m_close->setProperty("tag", QStringLiteral("OFF"));
    connect(m_close, &UCButton::Clicked, this, &FloorWindow::Dim);
    m_cover = new QLabel(this);
    m_cover->hide();
    // The cover is a plain label, so its mouse presses are caught in eventFilter.
    m_cover->installEventFilter(this);
    m_log = new UCLogControl(icons, m_cover);
    // The cover goes before the button acts: a window that a button opened while the cover was
    // still up stayed black on X11.
    connect(m_log, &UCLogControl::ButtonClicked, this, [this](int index) {
        Undim();
        Close_Operation(index);
    });
    shell.Register_Floor_Window(this);
    // Order windows can be made at any time, so each is connected as the shell announces it.
    connect(&shell, &TavloShell::orderWindowMade, this, &FloorWindow::listenTo);
}

void FloorWindow::listenTo(QWidget* orderWindow)
{
    auto* form = qobject_cast<FormOrderManager*>(orderWindow);
    if (!form)
        return;
    // With this window as the context object, the connection ends when either side is destroyed.
    connect(form, &FormOrderManager::Order_Form_Closed, this,
            [this](qint32 call, qint32 order, QObject* opener, OrderWindowLogic::Source source) {
                if (Hears_Order_Window(opener, source))
                    Order_Form_Closed(call, order);
            });
}

void FloorWindow::Operator_Logged_On(qint32 employee)
{
    TavloContext& ctx = m_shell.context();
    // Reverses the lock: the window takes input again, gets its alpha back, and
    // lockedChanged(false) comes last, when the new operator is already in the context for
    // overrides to read.
    setEnabled(true);
    TavloShell::Set_Window_Alpha(this, 250);
    ctx.Current_Operator = TavloPreferences::Operator_Logged_On(ctx.db(), employee, ctx.POS.User_Sets_Price);
    m_operator->setText(QStringLiteral("Kullanıcı: %1").arg(ctx.Current_Operator.Name));
    lockedChanged(false);
}

void FloorWindow::Log_Out()
{
    // Cleared before lockIfNobody, which returns without locking while an operator is set.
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
    // Any answer other than 1 keeps the program running.
    if (!question.isEmpty() && m_shell.Show_Message(QStringLiteral("Needle.Png"), question, 3) != 1)
        return false;
    End_Program();
    return true;
}

void FloorWindow::End_Program()
{
    // A second call returns here, so the termination is logged once.
    if (m_ending)
        return;
    ModuleTavlo::Write_Log(m_shell.context(), QStringLiteral("DESTRUCT PROJECT()"), 0,
                           QStringLiteral("PROGRAM TERMINATED BY USER"));
    // Set before close(), because closeEvent refuses the event and asks the question while it is
    // false.
    m_ending = true;
    close();
}

void FloorWindow::Close_Operation(int index)
{
    if (index == UCLogControl::Close_Program)
        Ask_To_Close();
    else if (index == UCLogControl::Suspend || index == UCLogControl::Log_Out)
        Log_Out();
}

void FloorWindow::Dim()
{
    // The log control is a child of the cover, so it appears on it here and disappears with it in
    // Undim.
    ModuleScreenCapture::Dim_Form(*this, *m_cover, m_shell.dimPicture());
    placeLogControl();
    m_log->show();
    dimmedChanged(true);
}

void FloorWindow::Undim()
{
    m_cover->hide();
    dimmedChanged(false);
}

void FloorWindow::placeLogControl()
{
    // The button's position in window coordinates also serves on the cover, which fills the window
    // from its top left corner.
    const QPoint at = m_close->mapTo(this, QPoint(0, 0));
    // Leaves 4 pixels between the control and the button: with the button at 700 and a control 300
    // wide, x is 396. In a narrow window x stops at 0 instead of going off the left edge.
    m_log->move(std::max(0, at.x() - 4 - m_log->width()), at.y());
}

void FloorWindow::lockIfNobody()
{
    // Activation, showing and log-out can all lead here, so a shell that is already locked is left
    // alone.
    if (m_shell.context().Current_Operator.EMP_Sequence != -1 || m_shell.isLocked())
        return;
    // Subclasses hear of the lock before the lock screen comes up.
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

bool FloorWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_cover && e->type() == QEvent::MouseButtonPress) {
        Undim();
        // The press is used up by lifting the cover and goes no further.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void FloorWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps a visible cover over the whole window and moves the log control along with the close
    // button.
    if (m_cover->isVisible()) {
        m_cover->setGeometry(rect());
        placeLogControl();
    }
}

void FloorWindow::closeEvent(QCloseEvent* e)
{
    // A close that did not start in End_Program, such as the title bar's, is refused and becomes
    // the question.
    if (!m_ending) {
        e->ignore();
        Ask_To_Close();
        return;
    }
    e->accept();
    ModuleTavlo::Destruct_Project(m_shell.context());
    // Handles the events still queued before the event loop is told to end.
    QCoreApplication::processEvents();
    QCoreApplication::exit(0);
}
