#include "UCCustomerSelector.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_box = new QLineEdit(this);
    m_hint = new QLabel(QStringLiteral("Aradığınız müşterinin kodunu, adını, adresini veya telefonunu yazın..."), this);
    m_hint->setStyleSheet(QStringLiteral("color: #808080;"));
    m_balance = new QLabel(this);
    m_locate = new QToolButton(this);
    m_locate->setText(QStringLiteral("…"));
    m_locate->hide();
    row->addWidget(m_box, 1);
    row->addWidget(m_hint, 1);
    row->addWidget(m_balance);
    row->addWidget(m_locate);
    outer->addLayout(row);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Adı"), QStringLiteral("Telefon"),
                             QStringLiteral("Bakiye"), QStringLiteral("Bölge"), QStringLiteral("Adres")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->hide();
    outer->addWidget(m_list);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSearchDelayMs);

    m_box->installEventFilter(this);
    m_hint->installEventFilter(this);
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
    m_hint->setVisible(!m_box->isVisible());
    m_balance->setText(m_logic->Balance_Label);
    m_balance->setStyleSheet(QStringLiteral("color: %1;").arg(colourOf(m_logic->Balance_Label_Colour).name()));
    m_balance->setVisible(m_logic->Balance_Visible);
}

void UCCustomerSelector::openList()
{
    setFixedHeight(kClosedHeight + m_openedHeight + 2);
    m_list->show();
}

void UCCustomerSelector::closeList()
{
    m_list->hide();
    setFixedHeight(kClosedHeight);
    m_typing = false;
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

bool UCCustomerSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hint && event->type() == QEvent::MouseButtonPress) {
        m_box->clear();
        m_hint->hide();
        m_box->show();
        m_box->setFocus();
        return true;
    }
    if (watched != m_box)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Character keys only: moving through the list must not start another search.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            m_typing = true;
            m_timer->start();
        }
        break;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int count = m_list->topLevelItemCount();
        QTreeWidgetItem* current = m_list->currentItem();
        const int selected = current ? m_list->indexOfTopLevelItem(current) : -1;
        int next = selected;
        if (key == Qt::Key_Up)
            next = CustomerSelectorLogic::Key_Up(selected, count);
        else if (key == Qt::Key_Down)
            next = CustomerSelectorLogic::Key_Down(selected, count);
        else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current)
            takeRow(current);
        if (next != selected && next >= 0)
            m_list->setCurrentItem(m_list->topLevelItem(next));
        break;
    }
    case QEvent::FocusIn:
        QTimer::singleShot(0, m_box, &QLineEdit::selectAll);
        break;
    case QEvent::FocusOut:
        if (!m_list->underMouse() && !m_list->hasFocus())
            closeList();
        showState();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
