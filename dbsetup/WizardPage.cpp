/*
 * Builds the common dialog frame: a row with the white panel on the left and an empty column on
 * the right, which a derived window fills through body(). addStepButtons appends to that column,
 * so what a window adds before the call stands above the buttons.
 */
#include "WizardPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WizardPage::WizardPage(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    // 10860 × 5535 twips at 15 twips a pixel.
    setFixedSize(724, 369);
    auto* row = new QHBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(240);
    panel->setStyleSheet(QStringLiteral("background: white;"));
    auto* panelLayout = new QVBoxLayout(panel);
    m_panel = new QLabel(panel);
    m_panel->setWordWrap(true);
    m_panel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_panel->setStyleSheet(QStringLiteral("color: #1f3f9f; font-weight: bold;"));
    panelLayout->addWidget(m_panel);
    row->addWidget(panel);
    m_body = new QVBoxLayout;
    row->addLayout(m_body, 1);
}

void WizardPage::setPanelText(const QString& text)
{
    m_panel->setText(text);
}

QPushButton* WizardPage::addStepButtons(const QString& largeText)
{
    auto* large = new QPushButton(largeText, this);
    large->setMinimumHeight(80);
    // Equal stretches above and below keep the large button in the middle of the free space.
    m_body->addStretch(1);
    m_body->addWidget(large);
    m_body->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_end = new QPushButton(QStringLiteral("Son"), this);
    m_next = new QPushButton(QStringLiteral("İleri  >>"), this);
    buttons->addWidget(m_end);
    buttons->addWidget(m_next);
    m_body->addLayout(buttons);
    // Only "Son" is connected here; m_next and the returned button are left to the caller.
    connect(m_end, &QPushButton::clicked, this, &QDialog::accept);
    return large;
}
