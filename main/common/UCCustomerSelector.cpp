#include "UCCustomerSelector.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QColor colourOf(quint32 rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

} // namespace

UCCustomerSelector::UCCustomerSelector(Database& db, const QString& displayMask, const QStringList& validMasks,
                                       QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<CustomerSelectorLogic>(db, displayMask, validMasks))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_box = new QLineEdit(this);
    m_hint = new QLabel(QStringLiteral("Aradığınız müşterinin kodunu, adını, adresini veya telefonunu yazın..."), this);
    m_hint->setStyleSheet(QStringLiteral("color: #808080;"));
    // Tab must reach the picker while the box is hidden behind the hint.
    m_hint->setFocusPolicy(Qt::TabFocus);
    m_balance = new QLabel(this);
    m_locate = new QToolButton(this);
    m_locate->setText(QStringLiteral("…"));
    m_locate->hide();
    row->addWidget(m_box, 1);
    row->addWidget(m_hint, 1);
    row->addWidget(m_balance);
    row->addWidget(m_locate);
    // A pop-up window: it lies above whatever the host places under the picker, and a click
    // outside closes it. The box keeps the focus; the pop-up takes the keys while it is open.
    m_list = new QTreeWidget(this);
    m_list->setWindowFlags(Qt::Popup);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Adı"), QStringLiteral("Telefon"),
                             QStringLiteral("Bakiye"), QStringLiteral("Bölge"), QStringLiteral("Adres")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSearchDelayMs);

    m_box->installEventFilter(this);
    m_hint->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) {
        emit TextChange();
        if (m_typing && !text.isEmpty())
            m_pending = text;
    });
    connect(m_timer, &QTimer::timeout, this, &UCCustomerSelector::searchNow);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        takeRow(item);
        closeList();
    });
    connect(m_locate, &QToolButton::clicked, this, [this] {
        if (m_logic->Value > 0)
            emit LocateCustomer(m_logic->Value);
        else
            emit LocateWithoutCustomer();
    });
    showState();
    setFixedHeight(kClosedHeight);
}

UCCustomerSelector::~UCCustomerSelector() = default;

bool UCCustomerSelector::isOpened() const
{
    return m_list->isVisible();
}

void UCCustomerSelector::LocateButton(bool visible)
{
    m_locate->setVisible(visible);
}

void UCCustomerSelector::OpenedHeight(double twips)
{
    m_openedHeight = int(twips / kTwipsPerPixel);
}

void UCCustomerSelector::setPickerEnabled(bool enabled)
{
    m_box->setEnabled(enabled);
    m_box->setStyleSheet(enabled ? QStringLiteral("background: white; color: blue;")
                                 : QStringLiteral("background: #FAFAFA; color: #707070;"));
}

void UCCustomerSelector::setValue(long value)
{
    m_logic->Set_Value(value);
    if (value == 0) {
        m_box->clear();
    } else {
        m_box->setText(m_logic->Box_Text);
        if (m_logic->Value == value && m_logic->Balance_Visible)
            emit CustomerChanged(value);
    }
    showState();
}

void UCCustomerSelector::showState()
{
    const bool chosen = m_logic->Value != 0;
    m_box->setVisible(chosen || m_box->hasFocus());
    // By the box's own flag, not its visibility: set while the picker is off screen, the box is
    // not visible yet, and the hint would stay beside it and cut the name short.
    m_hint->setVisible(m_box->isHidden());
    m_balance->setText(m_logic->Balance_Label);
    m_balance->setStyleSheet(QStringLiteral("color: %1;").arg(colourOf(m_logic->Balance_Label_Colour).name()));
    m_balance->setVisible(m_logic->Balance_Visible);
}

void UCCustomerSelector::openList()
{
    // Under the picker and as wide as it; above it when the screen has no room below.
    const QPoint top = mapToGlobal(QPoint(0, 0));
    QRect place(QPoint(top.x(), top.y() + height()), QSize(width(), m_openedHeight));
    if (const QScreen* s = screen()) {
        const QRect room = s->availableGeometry();
        if (place.bottom() > room.bottom() && top.y() - m_openedHeight >= room.top())
            place.moveBottom(top.y() - 1);
    }
    m_list->setGeometry(place);
    // Opened again, the list starts without a highlighted row, as after a search.
    m_list->setCurrentItem(nullptr);
    m_list->clearSelection();
    m_list->show();
}

void UCCustomerSelector::closeList()
{
    // A search still waiting must not open the list again after it was closed.
    m_timer->stop();
    m_list->hide();
    m_typing = false;
}

void UCCustomerSelector::hideEvent(QHideEvent* event)
{
    closeList();
    QWidget::hideEvent(event);
}

void UCCustomerSelector::searchNow()
{
    m_timer->stop();
    openList();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->clear();
    const auto rows = m_logic->Search(m_pending);
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(m_list, {r.Code, r.Name, r.Phone, r.Balance, r.Region, r.Address});
        item->setData(0, Qt::UserRole, qlonglong(r.Sequence));
        item->setForeground(2, r.Phone_Valid ? colourOf(0x404040) : QColor(Qt::red));
        item->setForeground(3, colourOf(r.Balance_Colour));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    // No row is highlighted until the operator moves into the list: the first Down reaches the
    // first hit, and Return before any move takes nothing.
    QApplication::restoreOverrideCursor();
}

void UCCustomerSelector::loadCustomer(long sequence)
{
    if (m_logic->Load_Customer(sequence)) {
        m_box->setText(m_logic->Box_Text);
        showState();
        emit CustomerChanged(sequence);
    } else {
        showState();
    }
}

void UCCustomerSelector::takeRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    loadCustomer(long(item->data(0, Qt::UserRole).toLongLong()));
}

void UCCustomerSelector::listKey(int key)
{
    const int count = m_list->topLevelItemCount();
    if (key == Qt::Key_Down && !isOpened() && count > 0) {
        openList();
        return;
    }
    QTreeWidgetItem* current = m_list->currentItem();
    const int selected = current ? m_list->indexOfTopLevelItem(current) : -1;
    int next = selected;
    if (key == Qt::Key_Up)
        next = CustomerSelectorLogic::Key_Up(selected, count);
    else if (key == Qt::Key_Down)
        next = CustomerSelectorLogic::Key_Down(selected, count);
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current) {
        // A pick by the keys closes the list as a click does: left open, it covers the host's
        // fields below the picker.
        takeRow(current);
        closeList();
        return;
    }
    if (next != selected && next >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(next));
}

bool UCCustomerSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hint) {
        auto showBox = [this] {
            m_box->clear();
            m_hint->hide();
            m_box->show();
            m_box->setFocus(Qt::OtherFocusReason);
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            showBox();
            return true;
        case QEvent::FocusIn: {
            // Reached by Tab. The focus that a window hands its first field on activation leaves
            // the hint on show until a key comes.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason)
                showBox();
            break;
        }
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty() && text.at(0).isPrint()) {
                showBox();
                QCoreApplication::sendEvent(m_box, event);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_list) {
        if (event->type() == QEvent::Hide) {
            // Closed by a click outside it, too.
            m_typing = false;
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            switch (key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (event->type() == QEvent::KeyRelease)
                    listKey(key);
                return true;
            case Qt::Key_Escape:
                if (event->type() == QEvent::KeyPress)
                    closeList();
                return true;
            default:
                // Typing goes on in the box while the list is open; Tab leaves the picker.
                QCoreApplication::sendEvent(m_box, event);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_box)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && isOpened()) {
            closeList();
            return true;
        }
        // Keys that edit the text only: moving through the list, Escape and Tab must not start
        // another search.
        const QString text = key->text();
        if (!text.isEmpty()
            && (text.at(0).isPrint() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)) {
            m_typing = true;
            m_timer->start();
        }
        break;
    }
    case QEvent::KeyRelease:
        listKey(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::FocusIn:
        // The list closing hands the focus back: the text typed so far stays as it is.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            QTimer::singleShot(0, m_box, &QLineEdit::selectAll);
        break;
    case QEvent::FocusOut:
        // The list opening takes the keys, not the focus.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            break;
        closeList();
        showState();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
