#include "FrmChgHeaders.h"

#include "ModuleViewer.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmChgHeaders::FrmChgHeaders(std::array<QString, 10>& titles, QWidget* parent) : QDialog(parent), m_titles(titles)
{
    setWindowTitle(QStringLiteral("Rapor Başlığı"));
    auto* frame = new QGroupBox(QStringLiteral("Rapor Başlıkları"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < 3; ++i) {
        m_boxes[size_t(i)] = new QLineEdit(titles[size_t(i)], frame);
        m_boxes[size_t(i)]->setFont(bold);
        m_boxes[size_t(i)]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        m_boxes[size_t(i)]->setMinimumWidth(420);
        frameLayout->addWidget(m_boxes[size_t(i)]);
    }
    auto* apply = new QPushButton(QStringLiteral("&Uygula"), this);
    apply->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(apply, &QPushButton::clicked, this, &FrmChgHeaders::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

void FrmChgHeaders::apply()
{
    ModuleViewer::Apply_Titles(m_titles, {m_boxes[0]->text(), m_boxes[1]->text(), m_boxes[2]->text()});
    accept();
}
