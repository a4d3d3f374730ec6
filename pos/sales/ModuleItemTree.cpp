/*
 * Reads the sale categories and their items from the database into one in-memory tree, then draws
 * the button images and writes the item pictures out as PNG files. Loading runs in passes:
 * categories, items by category, then options and promotions, which are attached through the
 * By_Sequence index, and images last because they need the finished items and counts. The other
 * functions work on a loaded tree: they look up an item, find its promotion in force, and format
 * or draw its tile. Positions in the tree serve as identifiers, so Categories and Items must not
 * be reordered after loading.
 */
#include "ModuleItemTree.h"

#include "Database.h"
#include "ItemPictures.h"
#include "ModuleLocalization.h"
#include "ModuleTavlo.h"
#include "MoneyText.h"
#include "OrderQuantities.h"
#include "PainterSurface.h"
#include "ScreenRoutines.h"
#include "TavloContext.h"
#include "c32bppDIB.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <unordered_map>

namespace ModuleItemTree {

namespace {

constexpr int kItemCanvasWidth = 118;
constexpr int kItemCanvasHeight = 109;
constexpr int kCategoryCanvasWidth = 108;
constexpr int kCategoryCanvasHeight = 101;

// Under the default rounding mode a tie goes to the even neighbour: 18.5 gives 18 and 11.5 gives
// 12. The centring offsets below depend on this.
int Round_Even(double v)
{
    return int(std::nearbyint(v));
}

// Writes the bytes unless the file already holds them: most starts find the same pictures.
// Failures are ignored.
void Write_If_Changed(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    // fromRawData does not copy, so the bytes must stay alive and unchanged while this array is in
    // use.
    const QByteArray wanted = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QFile file(path);
    // The size is compared first, so a file of another length is not read at all.
    if (file.size() == wanted.size() && file.open(QIODevice::ReadOnly) && file.readAll() == wanted)
        return;
    // The comparison may have left the file open for reading, and QFile refuses to open a file
    // that is already open.
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(wanted);
}

void Render(QImage& canvas, const c32bppDIB* dib, int x, int y, int w, int h, int opacity, bool grey, float light = 0)
{
    // A null or zero-width picture draws nothing, so callers can pass the picture of an empty
    // category or an item without one and still get the rest of the button.
    if (!dib || dib->Width() == 0)
        return;
    // The surface draws through this painter, so the painter is declared first and is destroyed
    // last.
    QPainter painter(&canvas);
    PainterSurface surface(painter);
    const_cast<c32bppDIB*>(dib)->Render(&surface, x, y, w, h, 0, 0, 0, 0, opacity, true, true, nullptr,
                                        grey ? 0 : -1, light);
}

// Here y is the top of the text line. drawText takes the baseline, so the font's ascent is added.
void Print(QImage& canvas, const QFont& font, const QColor& colour, int x, int y, const QString& text)
{
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, y + QFontMetricsF(font).ascent()), text);
}

QFont Arial(int points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A time of a promotion's window: minutes, or nothing for a text that is no time.
std::optional<int> Window_Minutes(const QVariant& value)
{
    return PromotionRules::Clock_Minutes(value.toString().trimmed());
}

} // namespace

// The order is tied to Read_Item_Row, which reads by position 0 to 13. A query that adds its own
// columns must put them after these, starting at 14.
QString Item_Row_Columns()
{
    return QStringLiteral("ITM_Sequence, ITM_User_Code, ITM_Barcode, ITM_ShortCut, ITM_Description, ITM_Unit, "
                          "ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, "
                          "ITM_Price_Rank_6, ITM_VAT_Included, ITM_VAT_Ratio");
}

// The query must stand on a valid row, and its select list must begin with Item_Row_Columns. The
// six prices sit at 6 to 11, which places the two VAT columns at 12 and 13.
Tree_Item Read_Item_Row(const QSqlQuery& q)
{
    Tree_Item item;
    item.Sequence = q.value(0).toInt();
    item.User_Code = q.value(1).toString();
    item.Barcode = q.value(2).toString();
    item.ShortCut = q.value(3).toString();
    item.Description = q.value(4).toString();
    item.Unit = quint8(q.value(5).toInt());
    for (int r = 0; r < 6; ++r)
        item.Prices[size_t(r)] = Money::fromVariant(q.value(6 + r));
    item.VAT_Included = SqlDialect::readBool(q.value(12));
    item.VAT_Ratio = q.value(13).toFloat();
    return item;
}

// Pads the number with zeros to six digits: 42 gives TvtRes-Item-000042.PNG. Longer numbers are
// kept whole.
QString Handheld_Picture_Name(qint32 sequence)
{
    return QStringLiteral("TvtRes-Item-%1.PNG").arg(sequence, 6, 10, QChar(u'0'));
}

QString Empty_Menu_Text()
{
    return QStringLiteral("Satış noktasında listelenen departman yok. Pravik'te \"Tanımlar ve Ayarlar\" > "
                          "\"Ürün/Hizmet Departmanları\" sayfasında bir departmanın \"Satış konsollarında yeralır\" "
                          "kutusunu işaretleyin, ürünleri o departmana alın ve Tavlo'yu yeniden başlatın.");
}

Load_Progress_Step Progress_Step(int loaded, int total, int panelWidth)
{
    Load_Progress_Step s;
    // With nothing to load the step keeps its default values, which also avoids a division by
    // zero.
    if (total < 1)
        return s;
    // The product is taken in 64 bits so that a wide panel and a large item count cannot overflow.
    // For 30 of 120 items on a 400 pixel panel the line ends at 100 and the icon index is 2; index
    // 8 is reached when loaded equals total.
    s.Line_End = int(qint64(panelWidth) * loaded / total);
    s.Icon_Index = int(8 * qint64(loaded) / total);
    return s;
}

// Builds the tree in a local object and returns it. Without any listed category it returns early,
// before Item_Tree_Loaded is set, so a caller can tell that case from a completed load by the flag
// or by the empty list.
Item_Tree Load_Item_Tree(Database& db, const Load_Settings& settings)
{
    Item_Tree tree;
    const QVariant itemCount = db.scalar(QStringLiteral("SELECT COUNT(ITM_Sequence) AS CNTX FROM ITEMS "));
    // This counts every row of ITEMS, including passive items and those outside the listed
    // categories, so Item_Loaded_Count may end below it.
    tree.Item_Total_Count = itemCount.isNull() ? 0 : itemCount.toInt();

    c32bppDIB back, front;
    if (settings.Draw_Buttons && !settings.Icon_Folder.isEmpty()) {
        back.LoadPicture_File(ModuleTavlo::Icon_Path(settings.Icon_Folder, QStringLiteral("Categoryfolder1.png")).toStdString());
        front.LoadPicture_File(ModuleTavlo::Icon_Path(settings.Icon_Folder, QStringLiteral("Categoryfolder2.png")).toStdString());
    }

    const QVariant no = SqlDialect::bindBool(false);
    // The row order fixes each category's index in the tree. CAT_Code breaks ties between equal
    // user codes, so the order does not vary from load to load.
    QSqlQuery categories = db.query(
        QStringLiteral("SELECT CAT_Code, CAT_User_Code, CAT_Description FROM CATEGORIES "
                       "WHERE CAT_IsPassive = ? AND CAT_IsConsoleElement = ? ORDER BY CAT_User_Code, CAT_Code"),
        {no, SqlDialect::bindBool(true)});
    while (categories.next()) {
        Tree_Category c;
        c.Code = categories.value(0).toString();
        c.User_Code = categories.value(1).toString();
        c.Description = categories.value(2).toString();
        tree.Categories.push_back(std::move(c));
    }
    categories.finish();
    if (tree.Categories.empty())
        return tree;

    ItemPictures shared(settings.Icon_Folder);
    // The three extra columns follow the fourteen shared ones and are therefore read at 14, 15 and
    // 16.
    static const QString kItems = QStringLiteral("SELECT ") + Item_Row_Columns() + QStringLiteral(
        ", ITM_VAT_Ratio2, ITM_Image, ITM_Order_Default FROM ITEMS "
        "WHERE ITM_Category_Code = ? AND ITM_IsPassive = ? AND ITM_Type = 0 ORDER BY ITM_User_Code, ITM_Sequence");
    for (int k = 0; k < int(tree.Categories.size()); ++k) {
        // The reference stays valid through the loop because no category is added any more.
        Tree_Category& c = tree.Categories[size_t(k)];
        QSqlQuery q = db.query(kItems, {c.Code, no});
        while (q.next()) {
            Tree_Item item = Read_Item_Row(q);
            // Item and category record their own position. Items.size() is the index the item will
            // get, so it has to be read before the push_back below.
            item.Category_Index = qint16(k);
            item.Item_Index = qint16(c.Items.size());
            item.VAT_Ratio2 = q.value(14).toFloat();
            item.Picture = shared.Load(q.value(15).toByteArray());
            item.Order_Default = SqlDialect::readBool(q.value(16));
            if (item.Order_Default)
                tree.Has_Default_Items = true;
            // Stores an index pair rather than a pointer, because Items may reallocate while it
            // grows and the tree may be copied. It has to run before the move, while item still
            // holds its data.
            tree.By_Sequence.insert(item.Sequence, {k, int(c.Items.size())});
            c.Items.push_back(std::move(item));
        }
        // Draw_Category_Button prints this count, so it must be set before the buttons are drawn.
        c.Item_Count = qint32(c.Items.size());
    }

    // Options and promotions of every item in two statements instead of two per item.
    static const QString kOptions = QStringLiteral(
        "SELECT IPR_Item_Sequence, IPR_Description, IPR_Procedure, IPR_PriceOrRatio, IPR_ShortCut, IPR_Stock_Link, "
        "IPR_PreSelected, IPR_Tandem_Group FROM IPROPERTIES "
        "WHERE IPR_Item_Sequence IN (SELECT ITM_Sequence FROM ITEMS WHERE ITM_IsPassive = ? AND ITM_Type = 0) "
        "ORDER BY IPR_Item_Sequence, IPR_Sub_Sequence");
    QSqlQuery options = db.query(kOptions, {no});
    while (options.next()) {
        const auto at = tree.By_Sequence.constFind(options.value(0).toInt());
        // The statement covers all active items of type 0, also those in categories that are not
        // listed here, so a sequence without a place in the tree is normal and its row is skipped.
        if (at == tree.By_Sequence.cend())
            continue;
        Tree_Property p;
        p.Description = options.value(1).toString();
        p.Procedure = quint8(options.value(2).toInt());
        p.Price_Or_Ratio = options.value(3).toFloat();
        p.ShortCut = options.value(4).toString();
        p.Stock_Link = options.value(5).toInt();
        p.PreSelected = SqlDialect::readBool(options.value(6));
        p.Group = options.value(7).toString();
        // Rows arrive sorted by IPR_Sub_Sequence within an item, so appending keeps the options in
        // that order.
        tree.Categories[size_t(at->first)].Items[size_t(at->second)].Properties.push_back(std::move(p));
    }
    options.finish();

    QString promotionColumns = QStringLiteral("PRM_Item_Sequence, PRM_Sub_Sequence, PRM_Is_Active, PRM_Name, "
                                              "PRM_Application_Type, PRM_Prc_1, PRM_Prc_2");
    // arg replaces every %1 in the text, so each day adds three columns. They follow the seven
    // fixed ones: day 0 is at 7 to 9 and day 6 at 25 to 27.
    for (int d = 0; d < 7; ++d)
        promotionColumns += QStringLiteral(", PRM_Day_Sel_%1, PRM_Stt_Time_%1, PRM_End_Time_%1").arg(d);
    QSqlQuery promotions = db.query(
        QStringLiteral("SELECT ") + promotionColumns +
            QStringLiteral(" FROM PROMOTIONS WHERE PRM_Item_Sequence IN (SELECT ITM_Sequence FROM ITEMS "
                           "WHERE ITM_IsPassive = ? AND ITM_Type = 0) ORDER BY PRM_Item_Sequence, PRM_Sub_Sequence"),
        {no});
    while (promotions.next()) {
        const auto at = tree.By_Sequence.constFind(promotions.value(0).toInt());
        if (at == tree.By_Sequence.cend())
            continue;
        Tree_Promotion p;
        p.Rule.subSequence = promotions.value(1).toInt();
        p.Rule.active = SqlDialect::readBool(promotions.value(2));
        p.Name = promotions.value(3).toString().trimmed();
        p.Rule.type = promotions.value(4).toInt();
        p.Value_1 = promotions.value(5).toFloat();
        p.Value_2 = promotions.value(6).toFloat();
        p.Rule.value1 = p.Value_1;
        p.Rule.value2 = p.Value_2;
        for (int d = 0; d < 7; ++d) {
            // Each day is read as flag, start, end. For day 2 the flag is at 13, the start at 14
            // and the end at 15.
            const auto start = Window_Minutes(promotions.value(8 + 3 * d));
            const auto end = Window_Minutes(promotions.value(9 + 3 * d));
            p.Rule.days[size_t(d)] = SqlDialect::readBool(promotions.value(7 + 3 * d));
            // A text that is no time becomes start 1441 and end -1, a start after the day's last
            // minute (1439) and an end before its first.
            p.Rule.start[size_t(d)] = start.value_or(24 * 60 + 1);
            p.Rule.end[size_t(d)] = end.value_or(-1);
        }
        // The list order follows PRM_Sub_Sequence, and Find_Active_Promotion later uses the
        // position in this list as the rank of the promotion.
        tree.Categories[size_t(at->first)].Items[size_t(at->second)].Promotions.push_back(std::move(p));
    }

    // Encoded PNG bytes by picture address, so a picture shared by many items is encoded once. The
    // tree keeps the pictures alive during the loop, so an address cannot be reused for another
    // one. Entries of unshared pictures are dropped after use to limit memory.
    std::unordered_map<const c32bppDIB*, std::vector<std::uint8_t>> png;
    for (Tree_Category& c : tree.Categories) {
        for (Tree_Item& item : c.Items) {
            if (settings.Draw_Buttons) {
                item.Buttons = Draw_Item_Buttons(item, settings.Profile);
            }
            // The handheld terminals read the pictures from here in every run mode.
            if (!settings.Icon_Folder.isEmpty()) {
                auto encoded = png.find(item.Picture.get());
                if (encoded == png.end()) {
                    std::vector<std::uint8_t> bytes;
                    item.Picture->SaveToStream_PNG(bytes);
                    encoded = png.emplace(item.Picture.get(), std::move(bytes)).first;
                }
                // A picture that yields no bytes leaves an existing file as it is.
                if (!encoded->second.empty())
                    Write_If_Changed(settings.Icon_Folder + Handheld_Picture_Name(item.Sequence), encoded->second);
                // Only the shared pictures are met again.
                if (!shared.Is_Shared(item.Picture.get()))
                    png.erase(encoded);
            }
            // Counted whether or not buttons are drawn. The callback is optional and runs inside
            // the load, once per item, so a slow one delays the whole load.
            ++tree.Item_Loaded_Count;
            if (settings.Show_Load_Progress)
                settings.Show_Load_Progress(tree.Item_Loaded_Count, tree.Item_Total_Count);
        }
        // Drawn after the category's items are complete, since the button shows the first item's
        // picture and the item count. The slots are 0 normal, 1 selected and 2 disabled.
        if (settings.Draw_Buttons) {
            c.Buttons[0] = Draw_Category_Button(c, &back, &front, false, false);
            c.Buttons[1] = Draw_Category_Button(c, &back, &front, true, false);
            c.Buttons[2] = Draw_Category_Button(c, &back, &front, false, true);
        }
    }
    tree.Item_Tree_Loaded = true;
    return tree;
}

// Takes the settings from the context and draws buttons only in the dine-out or dine-in mode. The
// context's tree is replaced once the load has returned, so an exception on the way leaves the
// previous tree in place.
void Load_Item_Tree(TavloContext& ctx, const Progress& progress)
{
    Load_Settings s;
    s.Icon_Folder = ctx.Icon_Folder;
    s.Draw_Buttons = ctx.Dine_Out_Mode || ctx.Dine_In_Mode;
    s.Profile = &ctx.Profile;
    s.Show_Load_Progress = progress;
    ctx.Tree = Load_Item_Tree(ctx.db(), s);
}

// Returns false and leaves out untouched when no promotion is in force at the moment.
bool Find_Active_Promotion(const Tree_Item& item, const QDateTime& moment, Active_Promotion& out)
{
    std::vector<PromotionRules::Promotion> rules;
    rules.reserve(item.Promotions.size());
    for (size_t i = 0; i < item.Promotions.size(); ++i) {
        PromotionRules::Promotion r = item.Promotions[i].Rule;
        r.subSequence = int(i); // list order decides, as loaded
        rules.push_back(r);
    }
    // The result is a position in rules. That list was filled in parallel with item.Promotions,
    // one entry for each, so the same position is valid there.
    const std::optional<size_t> found = PromotionRules::In_Force(moment, rules);
    if (!found)
        return false;
    const Tree_Promotion& p = item.Promotions[*found];
    out.Index = qint16(*found);
    out.Name = p.Name;
    out.Type = quint8(p.Rule.type);
    out.Value_1 = p.Value_1;
    out.Value_2 = p.Value_2;
    return true;
}

// Returns a pointer into the tree, or null for an unknown sequence. The pointer is valid only
// until the tree is reloaded, freed or otherwise changed.
const Tree_Item* Find_Tree_Item(const Item_Tree& tree, qint32 sequence)
{
    const auto at = tree.By_Sequence.constFind(sequence);
    if (at == tree.By_Sequence.cend())
        return nullptr;
    return &tree.Categories[size_t(at->first)].Items[size_t(at->second)];
}

// Without a profile the text is the first price alone, since the currency symbol and the unit name
// both come from the profile.
QString Tile_Price_Text(const Tree_Item& item, const ModuleLocalization::Localization* profile)
{
    if (!profile)
        return MoneyText::Text(item.Prices[0], MoneyText::Grouped());
    // A tap adds one portion (one piece of any other unit): the tile shows that portion's
    // price, whichever place the profile gives the unit.
    const Money price = item.Prices[size_t(OrderQuantities::Portion_Price_Index(*profile, item.Unit, 1.0f))];
    return MoneyText::Text(price, MoneyText::Grouped()) + QLatin1Char(' ') + profile->Currency_Symbol +
           QStringLiteral(" / ") + ModuleLocalization::Unit_Name(*profile, item.Unit);
}

// Paints from back to front: frame, picture, lower panel, then texts. highlighted takes precedence
// over disabled, which is then ignored, and alternate only changes the background shade of a
// highlighted button.
QImage Draw_Item_Button(const Tree_Item& item, const ModuleLocalization::Localization* profile, bool highlighted,
                        bool disabled, bool alternate, QSize canvasSize)
{
    // Offsets shared by the whole layout. L - 6 and T + 1 both give -1, so the 119 x 110 frame
    // starts one pixel outside the top left corner of the default 118 x 109 canvas.
    constexpr int L = 5;
    constexpr int T = -2;
    // The layout does not scale with the canvas; a larger one only leaves more white at the right
    // and bottom.
    if (canvasSize.isEmpty())
        canvasSize = QSize(kItemCanvasWidth, kItemCanvasHeight);
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    int w = 0, h = 0;
    const c32bppDIB* pic = item.Picture.get();
    if (pic && pic->Width() > 0 && pic->Height() > 0) {
        // Scales by the longer side, up as well as down. A 200 x 100 picture has factor 0.41 and
        // becomes 82 x 41, with dx 0 and dy 18; a 100 x 100 one becomes 78 x 78, with dx 2 and dy
        // 0.
        const double f = pic->Height() < pic->Width() ? 82.0 / pic->Width() : 78.0 / pic->Height();
        w = Round_Even(pic->Width() * f);
        h = Round_Even(pic->Height() * f);
    }
    const int dx = Round_Even((82 - w) / 2.0);
    const int dy = Round_Even((78 - h) / 2.0);
    QColor text = Qt::black;
    if (highlighted) {
        ScreenRoutines::Draw_Panel_Frame(canvas, L - 6, T + 1, 119, 110, QColor(208, 208, 208),
                                         alternate ? QColor(248, 248, 248) : QColor(250, 250, 250));
        Render(canvas, pic, L + dx + 1, T + dy + 12, w + 25, h + 25, 100, false);
        Print(canvas, Arial(8, false), Qt::black, L + 3, T + 5, item.User_Code);
        // Drawn after the picture because the enlarged picture can reach below y = 69, where this
        // panel starts; the panel covers that part and keeps the texts readable.
        ScreenRoutines::Draw_Panel_Frame(canvas, L - 6, T + 71, 119, 40, QColor(160, 160, 160), QColor(0, 19, 127));
        text = Qt::white;
    } else {
        ScreenRoutines::Draw_Panel_Frame(canvas, L - 6, T + 1, 119, 110, QColor(240, 240, 240), QColor(250, 250, 250));
        // A disabled item has its picture drawn grey at half opacity, while its frame and texts
        // stay as in the normal state.
        Render(canvas, pic, L + dx + 8, T + dy + 15, w + 16, h + 16, disabled ? 50 : 100, disabled);
        ScreenRoutines::Draw_Panel_Frame(canvas, L - 6, T + 71, 119, 40, QColor(240, 240, 240), QColor(250, 250, 250));
        Print(canvas, Arial(8, false), Qt::black, L + 3, T + 5, item.User_Code);
    }
    const QFont bold = Arial(10, true);
    // Fit_Text is given a copy, so the item's own description stays whole.
    QString description = item.Description;
    const QString shown = ScreenRoutines::Fit_Text(description, ScreenRoutines::Measure_With(QFontMetricsF(bold)), 110);
    // Centres the fitted text in 110 pixels: a text 70 wide starts at 3 + 20 = 23.
    Print(canvas, bold, text, L - 2 + Round_Even((110 - QFontMetricsF(bold).horizontalAdvance(shown)) / 2.0), T + 76,
          shown);
    const QFont regular = Arial(8, false);
    const QString line = Tile_Price_Text(item, profile);
    Print(canvas, regular, text, L + Round_Even((110 - QFontMetricsF(regular).horizontalAdvance(line)) / 2.0), T + 95,
          line);
    return canvas;
}

// The index is the state, and whoever picks an image relies on it: 0 normal, 1 highlighted, 2
// highlighted with the alternate shade, 3 disabled. The set is const and held by a shared pointer,
// so copies of an item share the images instead of duplicating them.
std::shared_ptr<const std::array<QImage, 4>> Draw_Item_Buttons(const Tree_Item& item,
                                                               const ModuleLocalization::Localization* profile,
                                                               QSize canvasSize)
{
    auto buttons = std::make_shared<std::array<QImage, 4>>();
    (*buttons)[0] = Draw_Item_Button(item, profile, false, false, false, canvasSize);
    (*buttons)[1] = Draw_Item_Button(item, profile, true, false, false, canvasSize);
    (*buttons)[2] = Draw_Item_Button(item, profile, true, false, true, canvasSize);
    (*buttons)[3] = Draw_Item_Button(item, profile, false, true, false, canvasSize);
    return buttons;
}

// Layers the first item's picture between the back and front pictures, so it appears to sit inside
// a folder. The drawing order of the three is what gives this effect.
QImage Draw_Category_Button(const Tree_Category& category, const c32bppDIB* back, const c32bppDIB* front,
                            bool selected, bool disabled)
{
    QImage canvas(kCategoryCanvasWidth, kCategoryCanvasHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    int w = 0, h = 0;
    if (back && back->Width() > 0 && back->Height() > 0) {
        // Fits the folder by its longer side and centres it in 80 x 60. A 128 x 128 picture
        // becomes 57 x 57, with dx 12 and dy 2, so X is 27.
        const double f = back->Height() < back->Width() ? 76.0 / back->Width() : 57.0 / back->Height();
        w = Round_Even(back->Width() * f);
        h = Round_Even(back->Height() * f);
    }
    const int dx = Round_Even((80 - w) / 2.0);
    const int dy = Round_Even((60 - h) / 2.0);
    const int X = 15 + dx;
    const int opacity = disabled ? 50 : 100;
    const c32bppDIB* first = category.Items.empty() ? nullptr : category.Items.front().Picture.get();
    QColor text = Qt::black;
    if (selected) {
        ScreenRoutines::Draw_Panel_Frame(canvas, -1, -1, 109, 102, QColor(160, 160, 160), QColor(192, 192, 192));
        // The selected state enlarges each layer by 12 pixels and moves it 6 left and 6 up against
        // the normal state, so the centres stay put. Change these numbers together with those of
        // the other branch.
        Render(canvas, back, X - 6, dy + 8, w + 12, h + 12, opacity, disabled, 10);
        Render(canvas, first, X + 2, dy + 8, 52, 52, 100, disabled);
        // The front is 30 points more transparent than the back (70, or 20 when disabled), so the
        // item's picture shows through it.
        Render(canvas, front, X - 6, dy + 8, w + 12, h + 12, opacity - 30, disabled, 10);
        text = Qt::white;
    } else {
        ScreenRoutines::Draw_Panel_Frame(canvas, -1, -1, 109, 102, QColor(240, 240, 240), QColor(250, 250, 250));
        Render(canvas, back, X, dy + 14, w, h, opacity, disabled);
        Render(canvas, first, X + 8, dy + 14, 40, 40, 100, disabled);
        Render(canvas, front, X, dy + 14, w, h, opacity - 30, disabled);
    }
    const QFont bold = Arial(8, true);
    Print(canvas, bold, text, 7, 3, category.User_Code);
    QString description = category.Description;
    const QString shown = ScreenRoutines::Fit_Text(description, ScreenRoutines::Measure_With(QFontMetricsF(bold)), 85);
    Print(canvas, bold, text, 5 + Round_Even((98 - QFontMetricsF(bold).horizontalAdvance(shown)) / 2.0), 72, shown);
    const QFont regular = Arial(8, false);
    // Uses the stored Item_Count, not the size of Items, so a category built elsewhere must set it
    // before drawing.
    const QString count = QStringLiteral("(%1 Ürün)").arg(category.Item_Count);
    Print(canvas, regular, text, 5 + Round_Even((98 - QFontMetricsF(regular).horizontalAdvance(count)) / 2.0), 86,
          count);
    return canvas;
}

// Assigning an empty tree releases the categories, items and index together. Pointers obtained
// from Find_Tree_Item dangle afterwards, while images and pictures that are still held through
// shared pointers elsewhere live on.
void Free_Item_Tree(Item_Tree& tree)
{
    tree = Item_Tree{};
}

} // namespace ModuleItemTree
