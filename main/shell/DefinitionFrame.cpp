/*
 * Builds the two-sided page layout and hands out pointers to its widgets, with no signals
 * connected: the caller wires the buttons and fills the detail panel. Apart from that,
 * Select_On_Entry gives a line edit a filter that selects its text on focus.
 */
#include "DefinitionFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

class SelectOnEntry : public QObject
{
public:
    using QObject::QObject;
    // The box is the timer's context, so a box destroyed before the timer fires gets no call.
    // Returning false lets the box handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the focus change, or the click that gave it would place the caret again.
        if (event->type() == QEvent::FocusIn)
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, box, &QLineEdit::selectAll);
        return false;
    }
};

} // namespace

void DefinitionFrame::Select_On_Entry(QLineEdit* box)
{
    // The box owns the filter, which therefore lives exactly as long as it is needed.
    box->installEventFilter(new SelectOnEntry(box));
}

// `page` must not have a layout yet, as Qt won't replace an existing one.
DefinitionFrame DefinitionFrame::Build(QWidget* page, const QString& caption, const QString& newCaption)
{
    DefinitionFrame f;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    if (!caption.isEmpty())
        head->addWidget(new QLabel(caption, page));
    // The stretch keeps the buttons at the right edge even without a caption.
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
