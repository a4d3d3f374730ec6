/*
 * Renders the whole notice once into an image during construction, then uses that image for the
 * window's size, its transparent colour key and its repaints.
 */
#include "FormPrintingMessage.h"

#include "TavloShell.h"
#include "TouchPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

FormPrintingMessage::FormPrintingMessage(const QString& iconFolder, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // paintEvent covers the whole fixed-size widget with the picture, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picture = QImage(360, 120, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(48, 48, 48));
    p.drawRoundedRect(QRectF(4, 4, 352, 112), 16, 16);
    // An image takes one active painter at a time, so this one lets go before the icon is drawn.
    // begin() resets the painter's state, so font and pen are set after it.
    p.end();
    TouchPicture icon;
    icon.Load(iconFolder, QStringLiteral("Print.png"));
    icon.Draw(m_picture, QRect(28, 28, 64, 64));
    p.begin(&m_picture);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(240, 240, 240));
    p.drawText(QRect(110, 4, 240, 112), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Yazdırılıyor..."));
    p.end();

    setFixedSize(m_picture.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    TavloShell::Set_Window_Color_Key(this, m_picture, Qt::white);
}

void FormPrintingMessage::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_picture);
}
