/*
 * Builds the call simulator's window and keeps its widgets and a FormDebugerLogic in step. Typing
 * goes through fieldsChanged into the logic, which then decides whether the call button is
 * enabled. A one-second timer takes the other way: the logic updates its fields and port, and
 * showFields puts them on screen. Pressing the button stops that timer for good, hands the call to
 * the logic and shows the number for the next one.
 */
#include "FormDebuger.h"

#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "UCButton.h"
#include "UCWButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QScreen>

namespace {

const QColor kFrame(128, 205, 204);

// A white panel framed like the point of sale's other panels.
class FramedPanel : public QWidget
{
public:
    // `narrower` is how many pixels at the right stay outside the frame, as plain white.
    FramedPanel(QWidget* parent, int narrower = 0) : QWidget(parent), m_narrower(narrower) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The frame is drawn into an image first, because Draw_Panel_Frame works on an image and
        // not on the widget.
        QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        ScreenRoutines::Draw_Panel_Frame(canvas, 0, 0, width() - m_narrower, height(), kFrame, Qt::white);
        QPainter(this).drawImage(0, 0, canvas);
    }

private:
    int m_narrower;
};

} // namespace

FormDebuger::FormDebuger(TavloContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx), m_logic(ctx)
{
    setObjectName(QStringLiteral("FormDebuger"));
    setWindowTitle(QStringLiteral("Demo Çağrı Üret"));
    // On top like the PIN panel, so that it is not lost behind the panel or the floor windows.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setFixedSize(724, 283);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(QFont(QStringLiteral("Verdana"), 8));

    auto* help = new FramedPanel(this);
    help->setGeometry(24, 24, 217, 236);
    m_label2 = new QLabel(FormDebugerLogic::Help_Text(), help);
    m_label2->setWordWrap(true);
    m_label2->setGeometry(12, 12, 193, 212);
    m_label2->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* input = new FramedPanel(this);
    input->setGeometry(256, 24, 441, 161);
    QFont fieldFont(QStringLiteral("Verdana"), 10);
    fieldFont.setBold(true);
    // Left edges of month, day, hour, minute and number. The number field is 297 wide and ends at
    // 425, 16 pixels before the panel's right edge, the same margin as at the left.
    const int xs[5] = {16, 40, 72, 96, 128};
    for (int i = 0; i < 5; ++i) {
        auto* e = new QLineEdit(input);
        e->setFont(fieldFont);
        e->setStyleSheet(QStringLiteral("color: blue;"));
        e->setGeometry(xs[i], 32, i == 4 ? 297 : 22, 22);
        if (i < 4)
            e->setMaxLength(2);
        // textEdited comes only from typing, not from setText, so code that fills the fields has
        // to call fieldsChanged or set the button's state itself.
        connect(e, &QLineEdit::textEdited, this, &FormDebuger::fieldsChanged);
        m_text1[size_t(i)] = e;
    }
    auto caption = [input](const QString& text, int x) {
        auto* l = new QLabel(text, input);
        l->move(x, 14);
    };
    caption(QStringLiteral("AA/GG"), 16);
    caption(QStringLiteral("ss:dd"), 72);
    caption(QStringLiteral("Telefon Numarası"), 128);
    m_check1[0] = new QCheckBox(QStringLiteral("Bilgisayarın saatini kullan"), input);
    m_check1[0]->move(16, 64);
    connect(m_check1[0], &QCheckBox::toggled, this, &FormDebuger::clockToggled);
    // Radio buttons with the same parent exclude each other, so one port is chosen at a time.
    for (int i = 0; i < 6; ++i) {
        auto* o = new QRadioButton(QStringLiteral("Port %1").arg(QChar(u'A' + i)), input);
        o->move(16 + 64 * i, 104);
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of port makes two buttons toggle; only the one switched on sets the port.
            if (on)
                m_logic.setPort(i);
        });
        m_option1[size_t(i)] = o;
    }
    m_check1[1] = new QCheckBox(QStringLiteral("Rastgele Port"), input);
    m_check1[1]->move(16, 128);
    connect(m_check1[1], &QCheckBox::toggled, this, [this](bool on) { m_logic.setRandomPort(on); });

    // The frame is 441 - 84 = 357 wide and the call button starts at 361, which leaves 4 white
    // pixels between them.
    auto* buttons = new FramedPanel(this, 84);
    buttons->setGeometry(256, 200, 441, 60);
    m_button = new UCWButton(buttons);
    m_button->setGeometry(buttons->width() - 80, 0, 80, 60);
    m_button->SetCaption(FormDebugerLogic::Button_Caption());
    m_button->SetIcon(ctx.Icon_Folder, QStringLiteral("Phone.Png"));
    connect(m_button, &UCWButton::Clicked, this, &FormDebuger::Generate_Call);
    // A touch screen may have no title bar to close the window with.
    m_close = new UCButton(buttons);
    m_close->setGeometry(12, 12, 97, 36);
    m_close->SetCaption(QStringLiteral("Kapat"));
    m_close->SetIcon(ctx.Icon_Folder, QStringLiteral("Delete.Png"));
    m_close->SetBackColor(QColor(124, 4, 1));
    connect(m_close, &UCButton::Clicked, this, &QWidget::close);

    m_button->setEnabled(false);
    // The logic is filled first and the widgets from it. Reading the fields back before showFields
    // would overwrite the loaded values with empty texts.
    m_logic.Load(QDateTime::currentDateTime());
    showFields();
    m_option1[0]->setChecked(true);
    // Gives the call button its first state, as filling the fields by code does not.
    fieldsChanged();

    // Centres the window on its screen: on one of 1920 by 1080 at the origin, the top left corner
    // goes to 959 - 361 = 598 and 539 - 141 = 398.
    if (const QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &FormDebuger::tick);
    m_timer1.start();
}

void FormDebuger::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The number is the field to type first; the others already hold the current date and time.
    m_text1[FormDebugerLogic::Number]->setFocus();
}

void FormDebuger::keyPressEvent(QKeyEvent* e)
{
    // A plain QWidget does not close on Escape by itself, as a QDialog does.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FormDebuger::showFields()
{
    m_showing = true;
    for (int i = 0; i < 5; ++i)
        m_text1[size_t(i)]->setText(m_logic.field(FormDebugerLogic::Field(i)));
    m_showing = false;
}

void FormDebuger::fieldsChanged()
{
    if (m_showing)
        return;
    // Copies all five texts, so the logic matches the screen whichever field was edited.
    for (int i = 0; i < 5; ++i)
        m_logic.setField(FormDebugerLogic::Field(i), m_text1[size_t(i)]->text());
    m_button->setEnabled(m_logic.Button_Enabled());
}

void FormDebuger::clockToggled()
{
    const bool on = m_check1[0]->isChecked();
    m_logic.setUseClock(on);
    // While the clock is used, each tick overwrites these four, so typing in them is blocked. The
    // number field stays open.
    for (int i = 0; i < 4; ++i)
        m_text1[size_t(i)]->setEnabled(!on);
}

void FormDebuger::tick()
{
    // The random source is passed in as a function, so the logic itself does not depend on a
    // generator.
    m_logic.Tick(QDateTime::currentDateTime(), [] { return QRandomGenerator::global()->generateDouble(); });
    // Rewrites the number field too; typed text survives because fieldsChanged has already stored
    // it in the logic.
    showFields();
    // With a random port the selection follows the logic; otherwise the button is already checked
    // and nothing toggles.
    m_option1[size_t(m_logic.port())]->setChecked(true);
    m_button->setEnabled(m_logic.Button_Enabled());
}

void FormDebuger::Generate_Call()
{
    m_timer1.stop();
    // The call is made from the logic's fields, so they take the screen's texts first.
    fieldsChanged();
    m_logic.Generate_Call(QDate::currentDate());
    // Events queued by now are handled before the next number appears.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    // Shows the increased number, 4440001 after 4440000, and then checks again whether it can be
    // called.
    showFields();
    fieldsChanged();
}
