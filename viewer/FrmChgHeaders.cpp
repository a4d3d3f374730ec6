/*
 * Shows the first three report titles in bold edit boxes and writes them back through the caller's
 * array when applied. The constructor copies the titles into the boxes, so typing does not touch
 * the array; apply() passes the three texts to ModuleViewer::Apply_Titles and closes the dialog.
 */
#include "FrmChgHeaders.h"

#include "DialogButtons.h"
#include "ModuleViewer.h"

#include <QGroupBox>
#include <QLineEdit>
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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(Dialog_Button_Row(this, {"&Uygula", "Command1"}, {"&Vazgeç", "Command2"}, [this] { apply(); }));
}

void FrmChgHeaders::apply()
{
    // Written before accept(), so the caller finds the new titles once the dialog reports
    // acceptance.
    ModuleViewer::Apply_Titles(m_titles, {m_boxes[0]->text(), m_boxes[1]->text(), m_boxes[2]->text()});
    accept();
}
