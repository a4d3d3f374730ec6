/*
 * Shows a small frameless window that first displays loading icons with a progress line and then
 * becomes a PIN entry panel. During loading, Show_Load_Progress paints the line into the bar's
 * background and lights an icon in m_strip. ParepareLoginForm then starts m_slide, whose steps
 * shrink the logo in m_canvas and raise the bar until step 20 opens the panel. The login button,
 * Enter and the pad's confirm key lead to Login, which asks PinLogin and emits loggedOn when the
 * PIN is accepted. Progress belongs before the slide, since both write the bar's palette.
 */
#include "FormSplash.h"

#include "ModuleItemTree.h"
#include "PinPadLogic.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCPinPad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
const QColor kKeyBlue(0, 0, 255);
}

FormSplash::FormSplash(TavloContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(675, 256);
    // Qt does not erase the background for this window, so paintEvent has to cover it all;
    // m_canvas has the window's full size for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without a database connection m_logic stays null: Login then does nothing, and logic(),
    // which dereferences it, must not be called.
    if (ctx.DB_Connection)
        m_logic = std::make_unique<PinLogin>(ctx);
    m_logo.Load(ctx.Icon_Folder, QStringLiteral("TavloLogoBig2.png"));
    for (int i = 0; i < 8; ++i)
        m_icons[size_t(i)].Load(ctx.Icon_Folder, QStringLiteral("Splash%1.PNG").arg(i + 1));
    m_strip = QImage(342, 54, QImage::Format_RGB32);
    m_strip.fill(Qt::black);

    m_bar = new QWidget(this);
    // Needed for the images that are later set as the palette's Window brush: they are the
    // progress line and the panel's frame.
    m_bar->setAutoFillBackground(true);
    m_bar->setStyleSheet(QStringLiteral("background: black;"));
    m_bar->setGeometry(255, 160, 341, 3);
    // The box, its label and both buttons start at y 24 or lower in a bar 3 pixels high, so they
    // stay clipped until slideStep makes the bar 110 high.
    m_text1 = new QLineEdit(m_bar);
    m_text1->setGeometry(104, 24, 161, 25);
    m_text1->setEchoMode(QLineEdit::Password);
    m_text1->setFrame(false);
    m_text1->setStyleSheet(QStringLiteral("background: rgb(240,240,240); color: rgb(0,0,128); font-weight: bold;"));
    m_label1 = new QLabel(QStringLiteral("Pin :"), m_bar);
    m_label1->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 15pt;"));
    m_label1->move(32, 24);
    m_login = new UCButton(m_bar);
    m_login->setGeometry(176, 56, 97, 36);
    m_login->SetCaption(QStringLiteral("Giriş"));
    m_login->SetIcon(ctx.Icon_Folder, QStringLiteral("Okey.Png"));
    m_login->SetBackColor(QColor(21, 109, 35));
    m_exit = new UCButton(m_bar);
    m_exit->setGeometry(96, 56, 73, 36);
    m_exit->SetCaption(QStringLiteral("Çıkış"));
    m_exit->SetIcon(ctx.Icon_Folder, QStringLiteral("Delete.Png"));
    m_exit->SetBackColor(QColor(124, 4, 1));
    // Left of the logo, where the window is otherwise empty.
    m_pad = new UCPinPad(this);
    m_pad->Set_Icon_Folder(ctx.Icon_Folder);
    m_pad->move(14, 24);
    m_pad->hide();
    m_notice = new QLabel(this);
    m_notice->setGeometry(20, 232, 635, 22);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setStyleSheet(QStringLiteral("color: white; background: black; font-size: 9pt;"));
    m_notice->hide();

    connect(m_login, &UCButton::Clicked, this, &FormSplash::Login);
    connect(m_text1, &QLineEdit::returnPressed, this, &FormSplash::Login);
    connect(m_pad, &UCPinPad::KeyTouched, this, &FormSplash::padKey);
    // Exit ends the program at once.
    connect(m_exit, &UCButton::Clicked, this, [] { std::_Exit(0); });
    // Twenty steps 5 ms apart make the slide last about a tenth of a second.
    m_slide.setInterval(5);
    connect(&m_slide, &QTimer::timeout, this, &FormSplash::slideStep);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, m_login, &UCButton::Enable);

    m_canvas = QImage(size(), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    m_logo.Draw(m_canvas, QRect(255, 30, 0, 0));
    TavloShell::Set_Window_Color_Key(this, m_canvas, kKeyBlue);
}

void FormSplash::AnimateIcons(int index)
{
    // The animation decides whether this call changes anything, and gives the place in the strip,
    // the icon counted from 1 and its brightness.
    const TouchLayout::Icon_Animation::Step s = m_animation.Animate(index);
    if (!s.draw)
        return;
    // The cell is blackened first so that nothing of the icon's earlier drawing stays under the
    // new one.
    QPainter(&m_strip).fillRect(QRect(s.at, QSize(32, 32)), Qt::black);
    m_icons[size_t(s.icon - 1)].Draw(m_strip, QRect(s.at, QSize(32, 32)), false, float(s.light));
    update(QRect(256, 176, 342, 54));
}

void FormSplash::Show_Load_Progress(int loaded, int total)
{
    if (total < 1)
        return;
    const ModuleItemTree::Load_Progress_Step step = ModuleItemTree::Progress_Step(loaded, total, m_bar->width());
    m_loadLineEnd = step.Line_End;
    // The line is the bar's own background until the PIN panel replaces it.
    QImage frame(m_bar->size(), QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.fillRect(QRect(0, 1, frame.width(), 1), Qt::white);
    painter.fillRect(QRect(1, 1, qMax(0, step.Line_End), 1), QColor(47, 175, 1));
    painter.end();
    QPalette pal = m_bar->palette();
    pal.setBrush(QPalette::Window, frame);
    // A style sheet background would win over the palette, so it is cleared for the painted image
    // to show.
    m_bar->setStyleSheet(QString());
    m_bar->setPalette(pal);
    m_bar->update();
    AnimateIcons(step.Icon_Index);
}

void FormSplash::ParepareLoginForm()
{
    // Set at the start of the slide, so paintEvent drops the icon strip at once; isPinPanelReady
    // waits for step 20.
    m_pinPanel = true;
    m_step = 0;
    if (m_logic && m_logic->No_PIN_Set()) {
        m_notice->setText(PinLogin::No_PIN_Notice());
        m_notice->show();
    }
    m_slide.start();
}

void FormSplash::Finish_Slide_For_Tests()
{
    // Ends because step 20 stops the timer; without a started slide it does nothing.
    while (m_slide.isActive())
        slideStep();
}

void FormSplash::slideStep()
{
    ++m_step;
    QPainter p(&m_canvas);
    p.fillRect(QRect(QPoint(255, 30), QPoint(595, 150)), Qt::black);
    // Ended before the logo is drawn, as a QImage takes one painter at a time.
    p.end();
    // Logo and bar move together: the logo's bottom goes from 150 to 30 + 80 = 110 and the bar's
    // top from 160 to 120, which keeps 10 pixels between them.
    m_logo.Draw(m_canvas, QRect(255, 30, std::max(m_logo.width(), 1), 120 - 2 * m_step));
    m_bar->move(m_bar->x(), 160 - 2 * m_step);
    update();
    if (m_step < 20)
        return;
    m_slide.stop();
    // From y 120 the opened bar reaches down to 230, just above the notice at 232.
    m_bar->resize(m_bar->width(), 110);
    QImage frame(m_bar->size(), QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter line(&frame);
    line.setPen(QColor(47, 175, 1));
    line.drawLine(1, 1, frame.width(), 1);
    line.end();
    const QRect box = m_text1->geometry();
    ScreenRoutines::Draw_Panel_Frame(frame, box.left() - 9, box.top() - 6, box.width() + 17, box.height() + 6,
                                     QColor(208, 208, 208), QColor(240, 240, 240));
    QPalette pal = m_bar->palette();
    pal.setBrush(QPalette::Window, frame);
    m_bar->setStyleSheet(QString());
    m_bar->setPalette(pal);
    m_pad->show();
    m_text1->setFocus();
}

// Hands the box's text, cursor and selection to PinPadLogic and writes the outcome back, so the
// pad edits at the cursor as a keyboard would.
void FormSplash::padKey(int index)
{
    PinPadLogic::Box box{m_text1->text(), m_text1->cursorPosition(), m_text1->selectionStart(),
                         int(m_text1->selectedText().size())};
    const PinPadLogic::Outcome out = PinPadLogic::Press(index, box, m_text1->maxLength());
    if (out.confirm) {
        Login(); // as Enter in the box
        return;
    }
    m_text1->setText(out.box.text);
    // Comes after setText, which puts the cursor at the end of the text.
    m_text1->setCursorPosition(out.box.cursor);
    m_text1->setFocus();
}

void FormSplash::Login()
{
    if (!m_logic)
        return;
    const PinLogin::Result r = m_logic->Login(m_text1->text());
    if (r.status == PinLogin::Status::Accepted) {
        emit loggedOn(r.employee);
        return;
    }
    // The refused PIN stays selected, so the next typed digit replaces it.
    m_text1->selectAll();
    m_text1->setFocus();
    QApplication::beep();
    const qint64 wait = PinLogin::Pause_After(m_logic->Failures());
    if (r.status == PinLogin::Status::Wrong && wait > 0) {
        m_login->Disable();
        m_retry.start(int(wait));
    }
}

void FormSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_canvas);
    if (!m_pinPanel)
        p.drawImage(256, 176, m_strip);
}
