/*
 * Fills the tile strip with the customers a search finds and paints each with name, address and
 * numbers. The base class does the picking, dragging and gliding, and asks for tiles through
 * tileCount and drawTile. Both read m_list, and the selection is an index into it, so a new list
 * must be followed by reset. A released tile's index is turned into the customer's key before it
 * leaves this class.
 */
#include "UCCustomerSelector.h"

#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleTavloRecords.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

const QColor kSelectedFill(208, 208, 208), kPlainFill(250, 250, 250);
const QColor kSelectedBorder(214, 214, 214), kPlainBorder(208, 208, 208);

// The font must be the one the painter uses, or the measured width does not match the drawn text.
QString Fitted(QString text, const QFont& font, int width)
{
    return ScreenRoutines::Fit_Text(text, ScreenRoutines::Measure_With(QFontMetricsF(font)), width);
}

QString Left_Trimmed(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

// The pitch of 320 x 66 leaves a gap of 2 pixels around the tiles of 318 x 64 that drawTile
// paints.
UCCustomerSelector::UCCustomerSelector(TavloContext& ctx, QWidget* parent) : TouchTileStrip(320, 66, parent), m_ctx(ctx)
{
    connect(this, &TouchTileStrip::TileReleased, this, [this](int i) { emit CustomerClicked(m_list[size_t(i)].Sequence); });
    m_customer.Load(ctx.Icon_Folder, QStringLiteral("Customer.png"));
    m_home.Load(ctx.Icon_Folder, QStringLiteral("Home.png"));
    m_phone.Load(ctx.Icon_Folder, QStringLiteral("Phone.png"));
}

qint32 UCCustomerSelector::SelectedCustomer() const
{
    const int i = selectedIndex();
    return i >= 0 && i < int(m_list.size()) ? m_list[size_t(i)].Sequence : -1;
}

void UCCustomerSelector::LoadCustomers(const QString& searchText)
{
    if (!m_ctx.DB_Connection)
        return;
    // Loaded into a local first, so a throw leaves the shown tiles and their selection matching
    // m_list.
    CustomerListLogic::Customers found;
    try {
        found = CustomerListLogic::Load_Customers(m_ctx.db(), searchText);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCCustomerSelector.LoadCustomers()"), 0, e.message());
        return;
    }
    m_list = std::move(found);
    reset();
    // Key 0 tells the listeners that the earlier choice is gone.
    emit CustomerClicked(0);
}

// The prefix makes the search go by loyalty id, and Loyalty_Entry then decides whether the result
// counts as a match.
bool UCCustomerSelector::LoyalityCardCheck(const QString& code)
{
    LoadCustomers(QLatin1String(CustomerListLogic::kByLoyalty) + code);
    const int at = CustomerListLogic::Loyalty_Entry(m_list, code);
    if (at < 0)
        return false;
    // Selected before the signal, so that a listener asking SelectedCustomer already gets this
    // customer.
    setSelected(at);
    emit DoubleClick();
    return true;
}

void UCCustomerSelector::drawTile(QImage& canvas, int index, QPoint corner, bool selected) const
{
    const CustomerListLogic::Customer_Entry& e = m_list[size_t(index)];
    ScreenRoutines::Draw_Panel_Frame(canvas, corner.x(), corner.y(), 318, 64, selected ? kSelectedBorder : kPlainBorder,
                                     selected ? kSelectedFill : kPlainFill);
    m_customer.Draw(canvas, QRect(corner + QPoint(6, 6), QSize(32, 32)));
    m_home.Draw(canvas, QRect(corner + QPoint(48, 20), QSize(16, 16)));
    m_phone.Draw(canvas, QRect(corner + QPoint(48, 42), QSize(16, 16)));
    QPainter p(&canvas);
    QFont bold = font();
    bold.setPointSize(11);
    bold.setBold(true);
    QFont plain = font();
    plain.setPointSize(10);
    const QString code = e.Subscriber_Code.trimmed();
    // A code of 12 and the name Ada give "12-Ada"; a blank code leaves the name alone, without the
    // dash.
    const QString title = Left_Trimmed(code.isEmpty() ? e.Name : e.Subscriber_Code + QStringLiteral("-") + e.Name);
    QString address = Left_Trimmed(e.Address);
    // Line breaks and tabs become spaces, as the address has a single line on the tile.
    for (QChar& ch : address)
        if (ch < QLatin1Char(' '))
            ch = QLatin1Char(' ');
    QStringList numbers;
    for (const QString& n : e.Phones) {
        // Counts only the numbers kept, so blank entries do not use up one of the six places.
        if (numbers.size() == 6)
            break;
        if (n.trimmed().isEmpty())
            continue;
        QString number = n, formatted;
        ModuleTavlo::Format_Phone_Number(m_ctx, number, formatted);
        // Without a formatted text the number itself is shown, so it does not vanish from the
        // tile.
        numbers << (formatted.isEmpty() ? number : formatted);
    }
    p.setFont(bold);
    p.setPen(QColor(80, 170, 170));
    p.drawText(QRect(corner + QPoint(48, 2), QSize(260, 20)), Qt::AlignLeft | Qt::AlignTop, Fitted(title, bold, 260));
    p.setFont(plain);
    p.setPen(QColor(120, 120, 120));
    p.drawText(QRect(corner + QPoint(70, 23), QSize(240, 18)), Qt::AlignLeft | Qt::AlignTop, Fitted(address, plain, 240));
    p.drawText(QRect(corner + QPoint(70, 42), QSize(240, 18)), Qt::AlignLeft | Qt::AlignTop,
               Fitted(numbers.join(QStringLiteral(" - ")), plain, 240));
}
