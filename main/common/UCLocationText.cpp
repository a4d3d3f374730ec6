/*
 * Joins a line edit to UCLocationTextLogic and to a map page shown in a browser. Each change of
 * the edit's text is parsed by m_logic and passed on as LocationChanged, so the edit and m_logic
 * hold the same text. Open_Map builds the page's address from that state, waits for the browser to
 * close and writes an accepted clipboard text back through setText, which parses and announces it
 * like typed text.
 */
#include "UCLocationText.h"

#include "ModuleWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int kHeight = 23;
}

UCLocationText::UCLocationText(QWidget* parent)
    : QWidget(parent),
      m_browsers{QStringLiteral("google-chrome"), QStringLiteral("chromium"), QStringLiteral("chromium-browser")}
{
    m_text = new QLineEdit(this);
    m_text->setFrame(false);
    m_gps = new QToolButton(this);
    m_gps->setAutoRaise(true);
    m_gps->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    m_gps->setToolTip(QStringLiteral("KONUM"));
    m_showMessage = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        const UCLocationTextLogic::Position& p = m_logic.setText(text);
        emit LocationChanged(p.lat, p.lon);
    });
    connect(m_gps, &QToolButton::clicked, this, [this] { Open_Map(); });
    setFocusProxy(m_text);
    resize(200, kHeight);
}

QString UCLocationText::Text() const
{
    return m_text->text();
}

void UCLocationText::setText(const QString& text)
{
    m_text->setText(text);
}

bool UCLocationText::Open_Map()
{
    // The trimmed text passes through textChanged, so m_logic already holds it when Map_Address
    // reads it on the next line.
    setText(Text().trimmed());
    const QString address = m_logic.Map_Address(m_settings, QRandomGenerator::global()->generateDouble());
    // The page answers through the clipboard: an old text there must not pass for its answer.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const ModuleWindows::ChromeResult result = ModuleWindows::Open_In_Chrome_App(address, m_browsers);
    // Any result but Closed is a failure: the clipboard is not read and the text stays. The
    // message handler must be callable, as an empty std::function throws when called.
    if (result != ModuleWindows::ChromeResult::Closed) {
        m_showMessage(ModuleWindows::Chrome_Error_Text(result));
        return false;
    }
    // Only a position in range replaces the text; an empty or foreign clipboard keeps it.
    if (const std::optional<QString> picked = UCLocationTextLogic::Accept_Picked_Position(clipboard->text()))
        setText(*picked);
    return true;
}

QSize UCLocationText::sizeHint() const
{
    return {200, kHeight};
}

void UCLocationText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At the default 200 by 23, the edit covers x 3 to 175 and the button x 178 to 198, which
    // leaves the last column to the border. The lower limit of 0 prevents negative sizes in a very
    // small control.
    const int boxWidth = std::max(width() - 27, 0);
    m_text->setGeometry(3, 3, boxWidth, std::max(height() - 6, 0));
    m_gps->setGeometry(boxWidth + 5, 1, 21, std::max(height() - 2, 0));
}

void UCLocationText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // A one-pixel outline reaches one pixel beyond the given width and height, so both are reduced
    // by 1 to keep the right and bottom edges visible.
    p.drawRect(0, 0, width() - 1, height() - 1);
}
