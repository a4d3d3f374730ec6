/*
 * Moves one item between the ITEMS table and plain fields that a card can show and edit. Load_Item
 * fills the fields and remembers each price text as shown; Save_Item compares against those texts,
 * writes the row and hands the key on to external codes, promotions, options, recipe and pictures
 * inside one transaction. Current_Sequence names the item on the card and Edit_State tells whether
 * it is cleared, clean or changed; loading, saving, clearing and deleting set both. Pictures are
 * held as bitmaps and stored as PNG bytes.
 */
#include "ItemCardLogic.h"

#include "Database.h"
#include "ItemLookup.h"
#include "ModuleDBConvert.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "MoneyText.h"
#include "Texts.h"

#include <QFile>
#include <QStringList>
#include <QSqlQuery>

#include <span>

// The position ties a column to its entry in Accounts, for loading and saving alike. The names are
// joined into the SQL text and therefore stay fixed literals.
const char* const ItemCardLogic::kAccountColumns[kAccounts] = {"ITM_GL_Account_153", "ITM_GL_Account_600",
                                                               "ITM_GL_Account_610", "ITM_GL_Account_191",
                                                               "ITM_GL_Account_391"};

namespace {

QString accountList()
{
    QStringList names;
    for (const char* c : ItemCardLogic::kAccountColumns)
        names << QString::fromLatin1(c);
    return names.join(QStringLiteral(", "));
}

} // namespace

// env is read for the other members before it is moved into m_env. This holds because members are
// initialised in the order the class declares them; with m_env declared first, the others would
// read a moved-from env.
ItemCardLogic::ItemCardLogic(Database& db, Environment env)
    : Options(env.Locale), Promotions(env.Locale),
      History(db, {env.Locale, env.Units, env.Status_Texts, env.Stock_Type_Names}), Recipe(env.Locale), m_db(db),
      m_env(std::move(env))
{
}

// An amount is counted in ten-thousandths. 123450 units have 50 below the cents: 123400 gives
// 12,34 in a Turkish format, and the digits 50 lose their closing zero, so the text is 12,345.
QString ItemCardLogic::Format_Price(Money price) const
{
    const MoneyText::Format format = MoneyText::Locale_Format(m_env.Locale);
    const std::int64_t units = price.units();
    const std::int64_t belowCents = units % 100;
    if (belowCents == 0)
        return MoneyText::Text(price, format);
    // A price kept with more than two decimals (an imported one) is shown with them, so that a
    // save of the card does not round it.
    QString text = MoneyText::Text(Money::fromUnits(units - belowCents), format);
    // -50 units leave zero for the cents part, whose text carries no minus; with the sign put back
    // the result is -0,005.
    if (units < 0 && units - belowCents == 0)
        text.prepend(format.Minus);
    // Padded to two places, so that 5 units below the cents append 05 and not 5.
    QString digits = QStringLiteral("%1").arg(belowCents < 0 ? -belowCents : belowCents, 2, 10, QLatin1Char('0'));
    if (digits.endsWith(u'0'))
        digits.chop(1);
    return text + digits;
}

QString ItemCardLogic::Format_Ratio(double ratio) const
{
    QLocale plain = m_env.Locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(ratio, 'f', QLocale::FloatingPointShortest);
}

ItemCardLogic::Price_Labels ItemCardLogic::Console_Price_Labels(const std::vector<ModuleLocalization::Unit_Record>& units,
                                                                int unit)
{
    Price_Labels labels;
    labels.captions.fill(QStringLiteral("--"));
    labels.captions[0] = QStringLiteral("Birim Fiyat");
    labels.enabled[0] = true;
    if (unit < 0 || unit >= int(units.size()))
        return labels;
    const ModuleLocalization::Unit_Record& u = units[size_t(unit)];
    // A list unit keeps its values in Range_Values and marks its bounds with -999.
    if (u.Range_Low != -999 || !u.Has_Buttons)
        return labels;
    // All six boxes open, even those without a listed value. With the values 100, 250 and then
    // zeros and the name gr, the captions are 100 gr, 250 gr and four times the dashes.
    labels.enabled.fill(true);
    for (size_t n = 0; n < labels.captions.size(); ++n)
        if (u.Range_Values[n] > 0)
            labels.captions[n] = QString::number(u.Range_Values[n]) + u' ' + u.DESC;
    return labels;
}

Money ItemCardLogic::Price_Value(const QString& text) const
{
    const std::optional<double> v = ItemLookup::Parse_Number(text, m_env.Locale);
    return v ? Money::fromDouble(*v) : Money();
}

void ItemCardLogic::Mark_Changed()
{
    if (Edit_State != 0)
        Edit_State = 2;
}

void ItemCardLogic::Init_FormFields()
{
    Edit_State = 0;
    User_Code.clear();
    Description.clear();
    Barcode.clear();
    ShortCut.clear();
    for (QString& p : Prices)
        p.clear();
    // Null texts mean that no stored price stands behind the boxes; Save_Item then writes all six.
    m_shownPrices.fill(QString());
    Vat_Ratio.clear();
    Vat_Ratio2.clear();
    Vat_Included = Order_Default = Passive = false;
    Unit = 1;
    Deposit_Text.clear();
    Deposit_Mirror = 0;
    Notes.clear();
    for (QString& a : Accounts)
        a.clear();
    for (QString& c : External_Codes)
        c.clear();
    Row_Found = false;
    // The emptied boxes belong to no item: saving them, or "Yeni Ürün", must not write them
    // over the item shown before.
    Current_Sequence = 0;
    emptyPictures();
}

void ItemCardLogic::New_Item()
{
    Init_FormFields();
    // A new item starts without the options and the production method of the item shown
    // before, which a save would otherwise copy to it.
    Options.Clear();
    Recipe.Clear();
    Prod_Method = 0;
    Promotions.BuildControls(m_db, -1);
    // The department chosen in the tree, rather than that of the item shown before.
    if (!SetPreferedRegion.isEmpty())
        Category_Code = SetPreferedRegion;
    Current_Sequence = 0;
    // Raised last from the 0 that Init_FormFields set, since Mark_Changed ignores edits in that
    // state.
    Edit_State = 1;
}

bool ItemCardLogic::Load_Item(long key)
{
    // The values are read by position: prices at 6 to 11, accounts from 22 on. A column added
    // before the accounts shifts the positions after it.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ITM_User_Code, ITM_Category_Code, ITM_Description, ITM_Barcode, "
                                            "ITM_Deposit_Type, ITM_Deposit_Mirror, ITM_Price_Rank_1, ITM_Price_Rank_2, "
                                            "ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
                                            "ITM_VAT_Ratio, ITM_Vat_Ratio2, ITM_VAT_Included, ITM_Order_Default, "
                                            "ITM_IsPassive, ITM_Unit, ITM_Notes, ITM_ShortCut, ITM_Type, ITM_ProdMethod, "
                                            "%1 FROM ITEMS WHERE ITM_Sequence = ?")
                                 .arg(accountList()),
                             {qlonglong(key)});
    Row_Found = q.next();
    if (!Row_Found) {
        Category_Code = SetPreferedRegion;
    } else {
        User_Code = Texts::rightTrimmed(q.value(0).toString());
        Category_Code = Texts::rightTrimmed(q.value(1).toString());
        Description = Texts::rightTrimmed(q.value(2).toString());
        Barcode = Texts::rightTrimmed(q.value(3).toString());
        Deposit_Type = q.value(4).toInt();
        Deposit_Mirror = 0;
        Deposit_Text.clear();
        // Only type 1 links to another item. When the linked row no longer exists, key and text
        // stay empty, and a save then writes 0 for the link.
        if (Deposit_Type == 1 && q.value(5).toLongLong() > 0) {
            QSqlQuery m = m_db.query(QStringLiteral("SELECT ITM_User_Code, ITM_Description FROM ITEMS WHERE ITM_Sequence = ?"),
                                     {q.value(5)});
            if (m.next()) {
                Deposit_Mirror = long(q.value(5).toLongLong());
                Deposit_Text = Texts::rightTrimmed(m.value(0).toString()) + u' ' + Texts::rightTrimmed(m.value(1).toString());
            }
        }
        for (int i = 0; i < kPrices; ++i) {
            m_storedPrices[size_t(i)] = Money::fromVariant(q.value(6 + i));
            Prices[size_t(i)] = m_shownPrices[size_t(i)] = Format_Price(m_storedPrices[size_t(i)]);
        }
        Vat_Ratio = Format_Ratio(q.value(12).toDouble());
        Vat_Ratio2 = Format_Ratio(q.value(13).toDouble());
        Vat_Included = q.value(14).toInt() != 0;
        Order_Default = q.value(15).toInt() != 0;
        Passive = q.value(16).toInt() != 0;
        Unit = q.value(17).toInt();
        Notes = q.value(18).toString();
        ShortCut = Texts::rightTrimmed(q.value(19).toString());
        Item_Type = q.value(20).toInt() == 0 ? 0 : 1;
        Prod_Method = q.value(21).toInt();
        for (int i = 0; i < kAccounts; ++i)
            Accounts[size_t(i)] = Texts::rightTrimmed(q.value(22 + i).toString());
        loadExternalCodes(key);
    }
    loadPicture(key);
    // Kept even when no row was found: Save_Item called with this positive key then inserts the
    // row under it.
    Current_Sequence = key;
    Edit_State = 1;
    Promotions.BuildControls(m_db, key);
    Options.Load_Properties(m_db, key);
    Recipe.Load_ItemRecipe(m_db, key);
    if (m_env.Refresh_Item_Count)
        m_env.Refresh_Item_Count();
    return Row_Found;
}

void ItemCardLogic::loadExternalCodes(long key)
{
    for (QString& c : External_Codes)
        c.clear();
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CRF_External_Code, CRF_Token_Type FROM CROSSREFS "
                                            "WHERE CRF_Internal_Sequence = ? AND CRF_Token_Type > 10"),
                             {qlonglong(key)});
    while (q.next()) {
        const int box = q.value(1).toInt() - kFirstExternalType;
        if (box >= 0 && box < kExternalCodes)
            External_Codes[size_t(box)] = q.value(0).toString();
    }
}

// Replaces the codes as a whole: after the delete, a blank box simply gets no row, and box i is
// stored as type 11 + i. It runs inside Save_Item's transaction, so a failed insert does not cost
// the item its old codes.
void ItemCardLogic::writeExternalCodes(long key)
{
    m_db.execute(QStringLiteral("DELETE FROM CROSSREFS WHERE CRF_Internal_Sequence = ? AND CRF_Token_Type > 10"),
                 {qlonglong(key)});
    for (int i = 0; i < kExternalCodes; ++i) {
        const QString& code = External_Codes[size_t(i)];
        if (code.trimmed().isEmpty())
            continue;
        m_db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, 0)"),
                     {kFirstExternalType + i, code.left(255), qlonglong(key)});
    }
}

int ItemCardLogic::Missing_Fields() const
{
    int missing = Missing_None;
    if (User_Code.trimmed().isEmpty())
        missing |= Missing_Code;
    if (Description.trimmed().isEmpty())
        missing |= Missing_Description;
    return missing;
}

// The fields that describe the saved state change only after the commit. A DbError on the way
// therefore leaves the price texts and Picture_Changed as they were, ready for another try.
ItemCardLogic::Save_Outcome ItemCardLogic::Save_Item(long key)
{
    Save_Outcome out;
    out.Missing = Missing_Fields();
    if (out.Missing != Missing_None)
        return out;
    // The key comes first: the counter takes its own lock outside the save.
    const long newKey = key < 1 ? ModuleSequencer::Get_Sequence(m_db, QStringLiteral("ITM_Sequence")) : key;
    TransactionScope tx(m_db);
    // A given key can lack its row too, as after a Load_Item that found none. A bare row is
    // inserted first, so that the one UPDATE below serves new and existing items.
    const bool exists = m_db.exists(QStringLiteral("SELECT 1 FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(newKey)});
    if (!exists) {
        m_db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Total_Inlet, ITM_Total_Outlet) VALUES (?, 0, 0)"),
                     {qlonglong(newKey)});
        out.Inserted = true;
    }
    const auto ratio = [this](const QString& text) {
        return ItemLookup::Parse_Number(text, m_env.Locale).value_or(0.0);
    };
    const QString category = Category_Code.isEmpty() ? QStringLiteral(".001") : Category_Code;
    // The values must follow the placeholders of the UPDATE one by one. Six stand before the
    // prices, a number the loop after the commit relies on. For a deposit type other than 1 the
    // link is written as 0.
    QVariantList v{User_Code.left(50), category.left(255), Description.left(255), Barcode.left(25), Deposit_Type,
                   qlonglong(Deposit_Type == 1 ? Deposit_Mirror : 0)};
    // A price box nobody edited is not written: the column keeps whatever precision it holds.
    QString priceColumns;
    std::array<bool, kPrices> written{};
    for (size_t i = 0; i < Prices.size(); ++i) {
        // A new row needs all its prices, and a null shown text gives nothing to compare with.
        // Otherwise a box still reading 12,50 is skipped, while 13,00 typed in its place is
        // written.
        written[i] = out.Inserted || m_shownPrices[i].isNull() || Prices[i] != m_shownPrices[i];
        if (!written[i])
            continue;
        // The closing comma leads over to ITM_VAT_Ratio in the UPDATE; with no price written the
        // part is empty and the statement still fits.
        priceColumns += QStringLiteral("ITM_Price_Rank_%1 = ?, ").arg(i + 1);
        v << Price_Value(Prices[i]).toVariant();
    }
    v << ratio(Vat_Ratio) << (Vat_Included ? 1 : 0) << (Order_Default ? 1 : 0) << (Passive ? 1 : 0) << Unit
      << Prod_Method << ShortCut.left(32) << (Item_Type == 0 ? 0 : 1) << Notes << ratio(Vat_Ratio2);
    for (const QString& a : Accounts)
        v << a.trimmed().left(24);
    v << qlonglong(newKey);
    QStringList accounts;
    for (const char* c : kAccountColumns)
        accounts << QString::fromLatin1(c) + QStringLiteral(" = ?");
    // ITM_Live_Status 0: the web ordering upload takes the item on its next pass.
    m_db.execute(QStringLiteral("UPDATE ITEMS SET ITM_User_Code = ?, ITM_Category_Code = ?, ITM_Description = ?, "
                                "ITM_Barcode = ?, ITM_Deposit_Type = ?, ITM_Deposit_Mirror = ?, %1"
                                "ITM_VAT_Ratio = ?, ITM_VAT_Included = ?, ITM_Order_Default = ?, "
                                "ITM_IsPassive = ?, ITM_Unit = ?, ITM_ProdMethod = ?, ITM_ShortCut = ?, ITM_Type = ?, "
                                "ITM_Notes = ?, ITM_Live_Status = 0, ITM_Vat_Ratio2 = ?, %2 WHERE ITM_Sequence = ?")
                     .arg(priceColumns, accounts.join(QStringLiteral(", "))),
                 v);
    writeExternalCodes(newKey);
    if (Promotions.Changed)
        Promotions.Save_Promotions(m_db, newKey);
    if (Options.Changed)
        Options.Save_Properties(m_db, newKey);
    if (Recipe.Changed)
        Recipe.Save_ItemRecipe(m_db, newKey);
    if (Picture_Changed)
        storePictures(newKey);
    tx.commit();
    Picture_Changed = false;
    // Index at walks through the written prices alone: if only ranks 1 and 4 were written, their
    // values are v[6] and v[7]. The boxes then get the formatted amount, so a typed 12,5 shows as
    // 12,50, and that text is the new basis for comparison.
    for (size_t i = 0, at = 6; i < Prices.size(); ++i) {
        if (!written[i])
            continue;
        m_storedPrices[i] = Money::fromVariant(v[qsizetype(at++)]);
        Prices[i] = m_shownPrices[i] = Format_Price(m_storedPrices[i]);
    }

    Current_Sequence = newKey;
    Row_Found = true;
    Edit_State = 1;
    if (m_env.Refresh_Item_Count)
        m_env.Refresh_Item_Count();
    out.Sequence = newKey;
    return out;
}

void ItemCardLogic::Deposit_Text_Changed(Database& db, const QString& text)
{
    Deposit_Text = text;
    // A match replaces the typed text with the found item's own; without one the typed text stays
    // and only the link goes to 0.
    if (const auto found = ItemLookup::Find_By_Code(db, text)) {
        Deposit_Mirror = found->sequence;
        Deposit_Text = found->text();
    } else {
        Deposit_Mirror = 0;
    }
}

bool ItemCardLogic::Check_User_Code(QString& message)
{
    message.clear();
    return ModuleGeneral::Validate_User_Code(m_db, User_Code, message, QStringLiteral("ITEMS"),
                                             QStringLiteral("ITM_User_Code"), QStringLiteral("ITM_Sequence"),
                                             Current_Sequence);
}

QString ItemCardLogic::Delete_Refusal()
{
    // Any line names it, a cancelled order's too.
    if (m_db.exists(QStringLiteral("SELECT 1 FROM ORDERS_D WHERE ORD_Item_Sequence = ?"), {qlonglong(Current_Sequence)}))
        return QStringLiteral("Bu Ürüne ait Sipariş Kayıtları bulundu.\r\nKayıt Silinemez!");
    return {};
}

QString ItemCardLogic::Delete_Question() const
{
    // Both texts go in with one arg call; with chained calls a %2 inside the user code would be
    // taken for the second place.
    return QStringLiteral("Ürün Kaydı : \r\n\"%1 %2\"\r\nSilinecektir. Onaylıyor musunuz?").arg(User_Code, Description);
}

long ItemCardLogic::Delete_Item()
{
    const long key = Current_Sequence;
    if (key == 0)
        return 0;
    TransactionScope tx(m_db);
    // Asked again inside the transaction, as an order line may have been added since the user was
    // questioned. Returning here leaves the scope without a commit.
    if (!Delete_Refusal().isEmpty())
        return 0;
    // Only the row: the external codes, options, recipe, promotions and stock lines stay.
    m_db.execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(key)});
    tx.commit();
    Init_FormFields();
    Current_Sequence = 0;
    if (m_env.Refresh_Item_Count)
        m_env.Refresh_Item_Count();
    return key;
}

namespace {

// Empty bytes stand for no picture as well as for a failed encoding, and storePictures then leaves
// the column as it is. The result is a copy, so it outlives the local vector.
QByteArray pngBytes(c32bppDIB& picture)
{
    std::vector<std::uint8_t> png;
    if (picture.ImageType() == c32bppDIB::imgNone || !picture.SaveToStream_PNG(png))
        return {};
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

bool loadBytes(c32bppDIB& picture, const QByteArray& bytes)
{
    return picture.LoadPicture_Stream(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

} // namespace

QString ItemCardLogic::Picture_Too_Large_Text()
{
    return QStringLiteral("Görsel çok büyük.\r\nLütfen 300x300 px den küçük görsel kullanın.");
}

// The file is read into a scratch picture, so the one on the card is replaced only after the
// checks have passed. 299 by 299 is taken, 300 by 20 is refused.
ItemCardLogic::Picture_Choice ItemCardLogic::Choose_Picture(const QString& fileName)
{
    c32bppDIB scratch;
    if (!scratch.LoadPicture_File(QFile::encodeName(fileName).toStdString()) || scratch.Width() <= 0)
        return Picture_Choice::Not_Loaded;
    if (scratch.Width() >= kPictureLimit || scratch.Height() >= kPictureLimit)
        return Picture_Choice::Too_Large;
    scratch.CopyImageTo(m_picture);
    makeThumbnail();
    Picture_Changed = true;
    Mark_Changed();
    return Picture_Choice::Loaded;
}

bool ItemCardLogic::makeThumbnail()
{
    // Dropped first, so that a failure does not leave the thumbnail of an earlier picture.
    m_thumbnail.DestroyDIB();
    const std::optional<QByteArray> thumbnail = ModuleDBConvert::Make_Item_Thumbnail(pngBytes(m_picture));
    return thumbnail && loadBytes(m_thumbnail, *thumbnail);
}

void ItemCardLogic::emptyPictures()
{
    m_picture.DestroyDIB();
    m_thumbnail.DestroyDIB();
}

// Only ITM_Image is read; the thumbnail is made afresh from it, not taken from ITM_SmallImage.
// Emptying both first keeps the previous item's picture off a card whose item has none.
void ItemCardLogic::loadPicture(long key)
{
    Picture_Changed = false;
    emptyPictures();
    const QByteArray stored =
        m_db.scalar(QStringLiteral("SELECT ITM_Image FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(key)}).toByteArray();
    if (!stored.isEmpty() && loadBytes(m_picture, stored))
        makeThumbnail();
}

void ItemCardLogic::storePictures(long key)
{
    // Both pictures stay held afterwards, so that the card goes on showing what it saved.
    const std::pair<const char*, c32bppDIB*> columns[] = {{"ITM_Image", &m_picture}, {"ITM_SmallImage", &m_thumbnail}};
    for (const auto& [column, picture] : columns) {
        const QByteArray png = pngBytes(*picture);
        if (!png.isEmpty())
            m_db.execute(QStringLiteral("UPDATE ITEMS SET %1 = ? WHERE ITM_Sequence = ?").arg(QLatin1StringView(column)),
                         {png, qlonglong(key)});
    }
}

// A 200 by 40 picture in an area of 100 by 50 gets the factor 0.5, becomes 100 by 20 and sits at
// 0, 15. A width or height of 0 gives an empty rectangle.
QRect ItemCardLogic::Picture_Rect(const QSize& area, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QSize size(width, height);
    if (width > area.width() || height > area.height()) {
        const double factor = width > height ? double(area.width()) / width : double(area.height()) / height;
        size = QSize(int(std::lround(width * factor)), int(std::lround(height * factor)));
    }
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}
