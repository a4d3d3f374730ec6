/*
 * Shows the chosen entry of a ListSelection as a caption and its entries as rows of a pop-up tree.
 * m_selection owns the entries and the choice; showSelection copies that state to the tree and the
 * caption and has to run after each change of it. A row's position in the tree equals its entry's
 * index, and both pick and showSelection rely on this. A choice by the user goes through pick and
 * emits ValueChanged, while setValue and setSource change the display without it.
 */
#include "UCListSelector.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

UCListSelector::UCListSelector(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_picture = new QLabel(this);
    m_caption = new QPushButton(this);
    m_caption->setFlat(true);
    m_drop = new QToolButton(this);
    m_drop->setArrowType(Qt::DownArrow);
    row->addWidget(m_picture);
    row->addWidget(m_caption, 1);
    row->addWidget(m_drop);

    // Qt::Popup makes the frame a window of its own that closes on a click outside it, although
    // this control still owns it. Its position is therefore given in screen coordinates.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    m_popup->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #C0C0C0; background: #FFFFFF; }"));
    auto* box = new QVBoxLayout(m_popup);
    box->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget(m_popup);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    box->addWidget(m_tree);

    connect(m_drop, &QToolButton::clicked, this, &UCListSelector::toggle);
    connect(m_caption, &QPushButton::clicked, this, &UCListSelector::toggle);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { pick(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { pick(item); });
    setFocusProxy(m_caption);
    applyEnabledLook();
}

void UCListSelector::setSource(const QString& source)
{
    m_selection.setSource(source);
    m_tree->clear();
    for (int i = 0; i < int(m_selection.entries().size()); ++i) {
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, m_selection.entries()[size_t(i)].text);
        // The entry's index travels with the row, so that pick can name the entry to m_selection.
        item->setData(0, Qt::UserRole, i);
        item->setIcon(0, m_icon);
    }
    showSelection();
}

void UCListSelector::Refresh_Source(const QString& source)
{
    const QSignalBlocker quiet(this);
    // The key must be read before setSource replaces the entries it comes from.
    const QString key = Value();
    setSource(source);
    setValue(key);
}

void UCListSelector::setValue(const QString& key)
{
    m_selection.setValue(key);
    showSelection();
}

void UCListSelector::setIcon(const QIcon& icon)
{
    m_icon = icon;
    m_picture->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
}

void UCListSelector::showSelection()
{
    const int index = m_selection.selected();
    // A negative index means that no entry is chosen; the old highlight and caption must go as
    // well.
    if (index < 0) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
        m_caption->setText(QString());
        return;
    }
    m_tree->setCurrentItem(m_tree->topLevelItem(index));
    m_caption->setText(m_selection.Text());
}

QString UCListSelector::caption() const
{
    return m_caption->text();
}

bool UCListSelector::isOpen() const
{
    return m_popup->isVisible();
}

void UCListSelector::toggle()
{
    // Tested before the enabled state, so that an open list can still be closed on a disabled
    // control.
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    if (!isEnabled())
        return;
    // The list starts at the control's lower left corner and takes its width. A control 24 pixels
    // high at screen position (100, 50) opens it at (100, 74), by default 267 pixels high.
    m_popup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(width(), m_openedHeight)));
    m_popup->show();
    m_tree->setFocus();
}

void UCListSelector::pick(QTreeWidgetItem* item)
{
    if (!item || !isEnabled() || !m_selection.pick(item->data(0, Qt::UserRole).toInt()))
        return;
    // The caption is renewed before the signal, so that a listener already sees the new text; the
    // list is put away after the listeners have run.
    showSelection();
    emit ValueChanged();
    toggle();
}

void UCListSelector::applyEnabledLook()
{
    const bool on = isEnabled();
    setAutoFillBackground(true);
    // The type selector keeps this background on the control itself; a bare rule would reach its
    // child widgets too.
    setStyleSheet(on ? QStringLiteral("UCListSelector { background: #FFFFFF; }")
                     : QStringLiteral("UCListSelector { background: #FAFAFA; }"));
    m_caption->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px; color: ")
                             + (on ? QStringLiteral("#0000FF;") : QStringLiteral("#707070;")));
}

void UCListSelector::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The list is a separate window, so disabling the control would not take it off the
        // screen.
        if (!isEnabled())
            m_popup->hide();
        applyEnabledLook();
    }
    QWidget::changeEvent(event);
}
