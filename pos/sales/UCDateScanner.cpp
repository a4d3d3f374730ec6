#include "UCDateScanner.h"

#include "Regional.h"
#include "ScreenRoutines.h"
#include "UCWButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTime>
#include <QTimer>

using namespace DateScannerLogic;

UCDateScanner::UCDateScanner(const QString& iconFolder, QWidget* parent, QDate today)
    : QWidget(parent), m_dateBox(new QLineEdit(this)), m_timeBox(new QLineEdit(this))
{
    static const char* const kIcons[6] = {"Minimize.Png", "Maximize.Png", "Okey.Png",
                                          "Minimize.Png", "Maximize.Png", "Okey.Png"};
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new UCWButton(this);
        m_buttons[i]->SetCaption(QString());
        m_buttons[i]->SetIcon(iconFolder, QString::fromLatin1(kIcons[i]));
    }
    m_clock.Load(iconFolder, QStringLiteral("Clock.Png"));
    for (QLineEdit* box : {m_dateBox, m_timeBox}) {
        box->setFrame(false);
        box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(240,240,240); }"));
        box->installEventFilter(this);
    }
    m_dateBox->setMaxLength(40);
    m_timeBox->setMaxLength(5);
    connect(m_buttons[0], &UCWButton::Clicked, this, [this] {
        SetActiveDate(m_date.addDays(-1));
        emit DateChanged();
    });
    connect(m_buttons[1], &UCWButton::Clicked, this, [this] {
        SetActiveDate(m_date.addDays(1));
        emit DateChanged();
    });
    connect(m_buttons[2], &UCWButton::Clicked, this, &UCDateScanner::Take_Typed_Date);
    connect(m_buttons[3], &UCWButton::Clicked, this, [this] { Step_Time(false); });
    connect(m_buttons[4], &UCWButton::Clicked, this, [this] { Step_Time(true); });
    connect(m_buttons[5], &UCWButton::Clicked, this, &UCDateScanner::Take_Typed_Time);
    connect(m_dateBox, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_buttons[2]->setVisible(Parse_Date(text).has_value()); });
    connect(m_dateBox, &QLineEdit::returnPressed, this, &UCDateScanner::Take_Typed_Date);
    connect(m_timeBox, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_buttons[5]->setVisible(Parse_Time(text).has_value()); });
    SetActiveDate(today.isValid() ? today : QDate::currentDate());
    // The box shows the clock; the active time stays 00:00 until one is set.
    m_timeBox->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    m_buttons[5]->hide();
    setFixedHeight(kHeight);
    resize(400, kHeight);
}

void UCDateScanner::SetActiveDate(const QDate& date)
{
    m_date = date;
    m_dateBox->setText(Long_Date(date));
    m_buttons[2]->hide();
}

QString UCDateScanner::ActiveTime() const
{
    return Time_Text(m_time);
}

void UCDateScanner::SetActiveTime(const QString& text)
{
    const std::optional<Time_Of_Day> t = Parse_Time(text);
    if (!t)
        return;
    m_timeText = text;
    m_time = *t;
    m_timeBox->setText(text);
    m_buttons[5]->hide();
}

void UCDateScanner::SetEnabledAll(bool enabled)
{
    m_dateBox->setEnabled(enabled);
    m_timeBox->setEnabled(enabled);
    for (UCWButton* b : m_buttons) {
        if (enabled)
            b->Enable();
        else
            b->Disable();
    }
}

void UCDateScanner::Take_Typed_Date()
{
    if (const std::optional<QDate> d = Parse_Date(m_dateBox->text())) {
        SetActiveDate(*d);
        emit DateChanged();
    }
    m_buttons[2]->hide();
}

void UCDateScanner::Take_Typed_Time()
{
    if (const std::optional<Time_Of_Day> t = Parse_Time(m_timeBox->text())) {
        m_time = *t;
        Show_Time();
        emit DateChanged();
    }
    m_buttons[5]->hide();
}

void UCDateScanner::Step_Time(bool forward)
{
    // Steps start from the text in the box, and only from a valid one.
    const std::optional<Time_Of_Day> t = Parse_Time(m_timeBox->text());
    if (!t)
        return;
    m_time = forward ? Time_Forward(*t) : Time_Back(*t);
    Show_Time();
    emit DateChanged();
    m_buttons[5]->hide();
}

void UCDateScanner::Show_Time()
{
    m_timeBox->setText(Time_Text(m_time));
}

void UCDateScanner::resizeEvent(QResizeEvent*)
{
    const Layout l = Arrange(width());
    m_dateBox->setGeometry(l.Date_Box);
    m_timeBox->setGeometry(l.Time_Box);
    const QRect places[6] = {l.Day_Back, l.Day_Forward, l.Date_Confirm, l.Time_Back, l.Time_Forward, l.Time_Confirm};
    for (int i = 0; i < 6; ++i)
        m_buttons[i]->setGeometry(places[i]);
    m_buttons[2]->raise();
    m_buttons[5]->raise();
    update();
}

void UCDateScanner::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const Layout l = Arrange(width());
    for (const QRect& f : {l.Date_Frame, l.Time_Frame})
        ScreenRoutines::Draw_Panel_Frame(canvas, f.left(), f.top(), f.width(), f.height(), QColor(208, 208, 208),
                                         QColor(240, 240, 240));
    m_clock.Draw(canvas, l.Clock, true, 0, 50);
    QPainter(this).drawImage(0, 0, canvas);
}

bool UCDateScanner::eventFilter(QObject* watched, QEvent* event)
{
    // The date box is edited in the short form, the caret at its start.
    if (watched == m_dateBox && event->type() == QEvent::FocusIn) {
        m_dateBox->setText(Regional::Short_Date(m_date));
        QTimer::singleShot(0, m_dateBox, [box = m_dateBox] { box->setCursorPosition(0); });
    }
    return QWidget::eventFilter(watched, event);
}
