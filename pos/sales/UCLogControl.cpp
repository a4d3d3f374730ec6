/*
 * Shows three touch buttons side by side on a black framed panel and reports a press by its index.
 * The constructor makes the buttons and asks for the natural size. resizeEvent then places them
 * and draws the frame into m_back, which paintEvent copies to the screen.
 */
#include "UCLogControl.h"

#include "ScreenRoutines.h"
#include "UCButton.h"

#include <QPainter>

namespace LogControlLayout {
constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 56;
constexpr int kGap = 10;
} // namespace LogControlLayout

UCLogControl::UCLogControl(const QString& iconFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UCLogControl"));
    const char* const captions[3] = {"Programı Kapat", "Askıya Al", "Kullanıcı Çıkışı"};
    const char* const icons[3] = {"Abondan.Png", "Clock.Png", "Worker.Png"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new UCButton(this);
        b->SetCaption(QString::fromUtf8(captions[i]));
        b->SetIcon(iconFolder, QString::fromUtf8(icons[i]));
        // The index is captured by value and must match the Button enum, so captions and icons
        // keep that order.
        connect(b, &UCButton::Clicked, this, [this, i] { emit ButtonClicked(i); });
        m_buttons[size_t(i)] = b;
    }
    // Comes to 3 * 180 + 4 * 10 = 580 by 56 + 2 * 10 = 76.
    resize(3 * LogControlLayout::kButtonWidth + 4 * LogControlLayout::kGap, LogControlLayout::kButtonHeight + 2 * LogControlLayout::kGap);
}

void UCLogControl::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    // At least one pixel each way, because an image of no size is null and cannot be painted on.
    m_back = QImage(QSize(w, h).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_back.fill(Qt::black);
    const QColor frame(240, 240, 240);
    ScreenRoutines::Draw_Panel_Frame(m_back, -1, -1, w + 1, h + 1, frame, Qt::black);
    // From here each frame starts one pixel further in and is two smaller, which thickens the
    // border.
    ScreenRoutines::Draw_Panel_Frame(m_back, 0, 0, w - 1, h - 1, frame, Qt::black);
    ScreenRoutines::Draw_Panel_Frame(m_back, 1, 1, w - 3, h - 3, frame, Qt::black);
    ScreenRoutines::Draw_Panel_Frame(m_back, 2, 2, w - 5, h - 5, frame, Qt::black);
    // The natural width gives (580 - 40) / 3 = 180 again; a remainder of the division stays at the
    // right.
    const int buttonW = std::max(1, (w - 4 * LogControlLayout::kGap) / 3);
    for (int i = 0; i < 3; ++i)
        m_buttons[size_t(i)]->setGeometry(LogControlLayout::kGap + i * (buttonW + LogControlLayout::kGap), LogControlLayout::kGap, buttonW, std::max(1, h - 2 * LogControlLayout::kGap));
    update();
}

void UCLogControl::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_back);
}
