/*
 * Shows a modal message box with an icon, a text and up to four touch buttons, and ends only with
 * one of them. Set_Parameters comes before showing: it stores the content and has Arrange_Dialog
 * measure the text, place the chosen buttons and size the box. A button's press sets the result
 * and m_closing, the flag without which closeEvent refuses to close.
 */
#include "FormDialog.h"

#include "TouchLayout.h"
#include "UCButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

FormDialog::FormDialog(const QString& iconFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_iconFolder(iconFolder)
{
    // On top: the box blocks every window, so none that stays on top (the PIN panel, the call
    // simulator) may cover it.
    setModal(true);
    // paintEvent covers the whole area itself, so Qt need not fill the background first.
    setAutoFillBackground(false);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(15.75);
    m_label->setFont(font);
    for (int i = 0; i < 4; ++i) {
        m_buttons[size_t(i)] = new UCButton(this);
        m_buttons[size_t(i)]->resize(TouchLayout::kDialogButtonWidth, TouchLayout::kDialogButtonHeight);
        connect(m_buttons[size_t(i)], &UCButton::Clicked, this, [this, i] {
            // Each button answers with its own bit: 1, 2, 4 or 8 from the first to the fourth.
            m_result = 1 << i;
            // Must come before done(), since closeEvent ignores a close while it is false.
            m_closing = true;
            done(m_result);
        });
    }
    resize(TouchLayout::kDialogWidth, 340);
}

void FormDialog::Set_Parameters(const QString& iconFile, const QString& message, int buttonSet)
{
    // Icon and text are set before Arrange_Dialog, which measures both.
    m_icon.Load(m_iconFolder, iconFile);
    m_label->setText(message);
    m_set = buttonSet;
    Arrange_Dialog();
    QApplication::beep();
}

void FormDialog::Arrange_Dialog()
{
    for (int i = 0; i < 4; ++i) {
        UCButton* b = m_buttons[size_t(i)];
        b->SetCaption(TouchLayout::Dialog_Caption(i));
        b->SetIcon(m_iconFolder, TouchLayout::Dialog_Icon(i));
        b->SetBackColor(QColor(64, 64, 64));
    }
    // The text's height depends on its width, and the layout needs that height, so the width is
    // worked out here first. It has to agree with the labelWidth that TouchLayout returns, or the
    // text is measured for the wrong width. With an icon 64 wide the label starts at 114 and is
    // 204 narrower than the dialog.
    const int iconWidth = m_icon.width();
    const int labelLeft = iconWidth + 50;
    const int labelWidth = TouchLayout::kDialogWidth - (labelLeft + 90);
    const int labelHeight = m_label->heightForWidth(labelWidth);
    const TouchLayout::Dialog_Layout d = TouchLayout::Arrange_Dialog(m_set, iconWidth, labelHeight);
    // A short text still gets a label 100 pixels high.
    m_label->setGeometry(d.labelLeft, d.labelTop, d.labelWidth, std::max(labelHeight, 100));
    for (int i = 0; i < 4; ++i) {
        // All are hidden first, so buttons of an earlier set do not stay visible.
        m_buttons[size_t(i)]->hide();
        m_buttons[size_t(i)]->move(m_buttons[size_t(i)]->x(), d.buttonTop);
    }
    // `buttons` and `lefts` run in parallel: entry k names the button and its left edge.
    for (size_t k = 0; k < d.buttons.size(); ++k) {
        UCButton* b = m_buttons[size_t(d.buttons[k])];
        b->move(d.lefts[k], d.buttonTop);
        b->show();
    }
    // The size is fixed before the move, because centring uses the new rect().
    setFixedSize(TouchLayout::kDialogWidth, d.pictureHeight);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    update();
}

void FormDialog::paintEvent(QPaintEvent*)
{
    // Black over the whole box; the label's transparent background lets it show behind the white
    // text.
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    m_icon.Draw(canvas, QRect(20, 30, 0, 0));
    QPainter p(this);
    p.drawImage(0, 0, canvas);
}

void FormDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape would close the box without an answer.
    e->ignore();
}

void FormDialog::closeEvent(QCloseEvent* e)
{
    // Stops closes that come from outside the buttons, such as the window manager's.
    if (!m_closing)
        e->ignore();
}
