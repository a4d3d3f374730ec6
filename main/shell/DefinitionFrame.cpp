#include "DefinitionFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DefinitionFrame DefinitionFrame::Build(QWidget* page, const QString& caption, const QString& newCaption)
{
    DefinitionFrame f;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    if (!caption.isEmpty())
        head->addWidget(new QLabel(caption, page));
    head->addStretch();
    f.newButton = new QPushButton(newCaption, page);
    f.edit = new QPushButton(QStringLiteral("Düzenle"), page);
    f.remove = new QPushButton(QStringLiteral("Sil"), page);
    head->addWidget(f.newButton);
    head->addWidget(f.edit);
    head->addWidget(f.remove);
    f.list = new QTreeWidget(page);
    left->addLayout(head);
    left->addWidget(f.list, 1);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    f.detail = new QWidget(page);
    f.detail->setStyleSheet(QStringLiteral("background: #FAFAFA;"));
    right->addWidget(f.detail, 1);
    auto* strip = new QHBoxLayout;
    f.save = new QPushButton(QStringLiteral("Kaydet"), page);
    f.cancel = new QPushButton(QStringLiteral("Vazgeç"), page);
    strip->addStretch();
    strip->addWidget(f.save);
    strip->addSpacing(6);
    strip->addWidget(f.cancel);
    right->addLayout(strip);
    row->addLayout(right, 1);
    return f;
}
