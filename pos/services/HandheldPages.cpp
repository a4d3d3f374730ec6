/*
 * Builds the handheld's pages, the kitchen screen and the text reply with the tables' states, each
 * as one string made from the data passed in. No state is kept between calls; the pages share the
 * constant styles, the overlay box and the footers, and each page adds its own rules and pictures.
 * Keys such as "003.012" are written into links and script calls by Three and read back by
 * User_Key, Table_Key and Item_Key. The order page is made in three pieces, head, tiles and tail,
 * so that the tiles can be reused for other users and tables; Order_Edit_Page joins the pieces.
 */
#include "HandheldPages.h"

#include "Regional.h"

#include "MoneyText.h"
#include "OrderQuantities.h"

#include <QLocale>
#include <cmath>
#include <algorithm>
#include <QStringList>
#include <iterator>
#include <utility>

namespace HandheldPages {

namespace {

// The price charged for one of the item as its page offers it: a portion unit's portion that
// the page preselects (the second of its list), priced by its place in the list as the till
// prices it; any other unit is charged its first price, whatever buttons it has.
Money Charged_Price(const ModuleItemTree::Tree_Item& item, const ModuleLocalization::Unit_Record* unit)
{
    // The null test comes first because the second one reads the unit. An item without a unit is
    // thus charged its first price too.
    if (!unit || !OrderQuantities::Is_Portion_Unit(*unit))
        return item.Prices[0];
    // Range_Values[1] is the second portion, the one whose button Item_Page marks as selected; the
    // tile's price and the preselected button must go on naming the same portion.
    return item.Prices[size_t(OrderQuantities::Portion_Price_Index(*unit, float(unit->Range_Values[1])))];
}

} // namespace

QString Html_Escape(const QString& text)
{
    // Most names hold nothing to escape: they are passed on without a copy.
    const auto special = [](QChar c) {
        return c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'';
    };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    // The apostrophe is replaced last: done first, the "&" of its own escape would be escaped
    // again. It matters because many attributes here stand in single quotes. "a'b&c" becomes
    // "a&#39;b&amp;c".
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString Js_Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The dot is on the list, so keys like "003.012" pass unchanged, which keeps them at a
        // fixed width and readable as link values.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' '
                           || u == '.' || u == '-' || u == '_';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

namespace {

// Reads exactly `count` ASCII digits, or gives -1 when the text is too short or holds anything
// else. Unlike toInt it takes no sign and no blanks, so "+12" and " 12" are refused. The callers
// ask for three digits, which gives 999 at most and cannot overflow.
int Digits(const QString& text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return -1;
        value = value * 10 + (u - '0');
    }
    return value;
}

} // namespace

// The reverse of Three for a user's index: "007" is 7, while "7" and "0007" are refused by their
// length. An index at or beyond `userCount` gives -1, so a result of 0 or more can be used on the
// list of that size.
int User_Key(const QString& text, int userCount)
{
    const int v = text.size() == 3 ? Digits(text, 0, 3) : -1;
    return v >= 0 && v < userCount ? v : -1;
}

// Reads "LLL.TTT", so "002.015" is table 15 of lounge 2. Both numbers are -1 when anything is
// wrong, so a caller may test either one.
std::pair<int, int> Table_Key(const QString& text, const ModuleLounges::Lounges& lounges)
{
    if (text.size() != 7 || text.at(3) != QLatin1Char('.'))
        return {-1, -1};
    const int lounge = Digits(text, 0, 3);
    const int table = Digits(text, 4, 3);
    // The lounge must be checked before the array is indexed with it below.
    if (lounge < 0 || lounge >= ModuleLounges::kLoungeSlots || table < 0)
        return {-1, -1};
    const ModuleLounges::Lounge_Record& l = lounges[size_t(lounge)];
    // A slot with an empty code is an unused lounge. Last_Table_Index is itself a valid table,
    // hence `>` here and `>=` for the array's own limit.
    if (l.Code.isEmpty() || table > l.Last_Table_Index || table >= ModuleLounges::kTableSlots)
        return {-1, -1};
    return {lounge, table};
}

// The key is the item's place in the tree, category then item, and not its sequence number. A key
// is thus good only with the tree whose places it was written from; in a rearranged tree the same
// key can name another item.
std::pair<int, int> Item_Key(const QString& text, const ModuleItemTree::Item_Tree& tree)
{
    if (text.size() != 7 || text.at(3) != QLatin1Char('.'))
        return {-1, -1};
    const int category = Digits(text, 0, 3);
    const int item = Digits(text, 4, 3);
    // The order of the tests matters: the category's item list is read only once the category is
    // known to exist.
    if (category < 0 || size_t(category) >= tree.Categories.size() || item < 0
        || size_t(item) >= tree.Categories[size_t(category)].Items.size())
        return {-1, -1};
    return {category, item};
}

namespace {

// Appends the parts in turn: a long page grows in one string instead of through a
// temporary for each `+`.
template <typename... Parts>
void Append(QString& out, const Parts&... parts)
{
    (out += ... += parts);
}

} // namespace

QString Amount_Text(const Money& amount)
{
    return MoneyText::Text(amount, MoneyText::Handheld());
}

QString Plain_Head()
{
    // The page's own code page is named: the text is Turkish.
    return QStringLiteral("<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1254\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"></HEAD>");
}

// Takes no data and no script: it only tells the visitor which two addresses to open, "/TVT" for
// the handheld and "/WSL" for the kitchen.
QString Root_Page()
{
    return Plain_Head()
           + QStringLiteral("<body><table width=100% height=100% border=0><tr><td align=center valign=center><strong>"
                          "<img src='TvtRes-Attention.png'/><br/><br/>Adres eksik: el terminali için \"/TVT\", mutfak "
                          "ekranı için \"/WSL\" adresini açın.</strong></td></tr></table></body></HTML>");
}

namespace {

// The box stays hidden until its class is "show". It then fades in for 0.5 s and starts to fade
// out after 2.5 s, so it is gone at 3 s. Nothing holds the last frame of the animation: if the
// class is left on after that, the box is visible again. The left margin of -125 px is half of the
// 250 px width and centres it.
const QString Snackbar_Style = QStringLiteral(
    "#snackbar{visibility:hidden;min-width:250px;margin-left:-125px;background-color:#333;color:#fff;"
    "text-align:center;border-radius:2px;padding:16px;position:fixed;z-index:1;left:50%;bottom:60px;font-size:17px;}"
    "#snackbar.show{visibility:visible;-webkit-animation:fadein 0.5s,fadeout 0.5s 2.5s;animation:fadein 0.5s,"
    "fadeout 0.5s 2.5s;}"
    "@-webkit-keyframes fadein{from{bottom:0;opacity:0;}to{bottom:60px;opacity:1;}}"
    "@keyframes fadein{from{bottom:0;opacity:0;}to{bottom:60px;opacity:1;}}"
    "@-webkit-keyframes fadeout{from{bottom:60px;opacity:1;}to{bottom:0;opacity:0;}}"
    "@keyframes fadeout{from{bottom:60px;opacity:1;}to{bottom:0;opacity:0;}}");

// Selection and the touch callout are turned off so that a long press on a tile does not mark text
// or open the browser's menu.
const QString Body_Style = QStringLiteral(
    "body{margin:0;background:#f0f0f0;font-family:calibri,arial,tahoma;font-size:28px;-webkit-user-select:none;"
    "user-select:none;-webkit-touch-callout:none;}");

// Leaves the STYLE element open. A page appends its own rules and must then write "</STYLE>"
// itself before the script tag.
const QString Page_Head = QStringLiteral(
    "<HTML><HEAD><meta http-equiv='Content-Type' content='text/html; charset=windows-1254'>"
    "<meta name='viewport' content='width=device-width,,user-scalable=no'><STYLE>");

} // namespace

// A notice wins over the login error: checkCookie gets 2 with a notice, else 1 after a wrong
// login, else 0. The same snackbar element carries either text.
QString Login_Page(bool errorMark, const QString& scriptTag, const QString& notice)
{
    // A notice says why this terminal was sent here; it shows where the login error would.
    const QString mark = !notice.isEmpty() ? QStringLiteral("2") : errorMark ? QStringLiteral("1") : QStringLiteral("0");
    // The error text is written even when there is no error; the snackbar's style hides it until
    // the script shows it. Only the notice comes from the caller, so only it is escaped.
    const QString snack = notice.isEmpty() ? QStringLiteral("Hatalı kullanıcı adı veya şifresi") : Html_Escape(notice);
    // The form is sent with GET, so the browser writes UNAME and UPASS into the query in the
    // page's code page, Windows-1254. HandheldLogin::Decode_Form_Value undoes that encoding;
    // changing the charset in Page_Head would break names with Turkish letters.
    return Page_Head + Body_Style
           + QStringLiteral(
               "#loginarea input[type=text],#loginarea input[type=password]{width:220px;height:44px;font-size:22px;"
               "padding-left:48px;background-repeat:no-repeat;background-position:8px center;background-size:32px 32px;"
               "margin:6px;}"
               "#loginarea input[type=text]{background-image:url('TvtRes-lUser.png');}"
               "#loginarea input[type=password]{background-image:url('TvtRes-lPwd.png');}"
               "#loginarea input[type=submit]{width:270px;height:48px;font-size:22px;color:#fff;background:#3FAF00;"
               "border:0;margin:6px;}"
               "#loginarea input[type=submit]:active{background:#0F5F00;}")
           + Snackbar_Style + QStringLiteral("</STYLE>") + scriptTag
           + QStringLiteral("</script></HEAD><BODY onload='javascript:checkCookie(") + mark
           + QStringLiteral(");'><div id='snackbar' class=''>") + snack
           + QStringLiteral(
               "</div> "
               "<table width=100% height=100% border=0><tr><td align=center valign=center>"
               "<img src='TvtRes-LogoBig.png'/><br/><span style='font-size:22px;'>Android Garson El Terminali</span>"
               "<div id='loginarea'><form id='loginform' action='/CHECKLOGIN' method='GET'>"
               "<input type='text' name='UNAME' id='uname'/><br/>"
               "<input type='password' name='UPASS' id='upass'/><br/>"
               "<input type='submit' value='GİRİŞ'/></form></div></td></tr></table></BODY></HTML>");
}

// An empty page whose onload hands the name and the user's index to setCookie. The index is padded
// to three digits, 7 as "007", the form User_Key accepts. The name stands in a script string
// inside a double-quoted attribute, so it is escaped for the script and not as HTML.
QString Login_Reply(const QString& userName, int userIndex, const QString& scriptTag)
{
    return QStringLiteral("<HTML><HEAD><STYLE></STYLE>") + scriptTag
           + QStringLiteral("</HEAD><BODY onload=\"setCookie('username','") + Js_Escape(userName)
           + QStringLiteral("','") + QStringLiteral("%1").arg(userIndex, 3, 10, QLatin1Char('0'))
           + QStringLiteral("');\"></BODY></HTML>");
}

namespace {

// Three digits with leading zeros, the form the key readers above expect. It runs for each table
// and each tile, so the usual range is put together by hand: 47 gives 47 / 100 = 0, 47 / 10 % 10 =
// 4 and 47 % 10 = 7, thus "047".
QString Three(int n)
{
    // Outside 0 to 999 the general formatting takes over. 1000 then comes out with four digits,
    // which User_Key, Table_Key and Item_Key refuse, so a list longer than that has entries no key
    // can reach.
    if (n < 0 || n > 999)
        return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    const char16_t digits[3] = {char16_t(u'0' + n / 100), char16_t(u'0' + n / 10 % 10), char16_t(u'0' + n % 10)};
    // The string copies the three characters, so the local array may end with the call.
    return QString(reinterpret_cast<const QChar*>(digits), 3);
}

// Looks at the element's inline style only. The folded parts must therefore be hidden by
// style='display:none' on the element itself; hidden by a class, the first tap would set "none"
// and appear to do nothing.
const QString Fold_Script = QStringLiteral(
    "<script>function HideShow(divID) { var theDiv = document.getElementById(divID); if "
    "(theDiv.style.display=='none'){theDiv.style.display='block';} else {theDiv.style.display='none';} }</script>");

// The buttons are placed from the right at 2, 56 and 110 px, a step of 54 for a width of 52. The
// bar is fixed and 54 px high, so the content starts at 60 px to stay clear of it. The pictures
// are left to each page, since the same place means another action there.
const QString Navigator_Style = QStringLiteral(
    ".navigator{position:fixed;top:0;left:0;right:0;height:54px;background:#006D00;color:#fff;z-index:10;}"
    ".nav-center{text-align:center;line-height:54px;font-size:22px;white-space:nowrap;overflow:hidden;"
    "text-overflow:ellipsis;}"
    ".nav-1,.nav-2,.nav-3{position:absolute;top:1px;width:52px;height:52px;background-repeat:no-repeat;"
    "background-position:center;}.nav-1{right:2px;}.nav-2{right:56px;}.nav-3{right:110px;}"
    ".content{margin-top:60px;}"
    ".footer{position:fixed;bottom:0;left:0;right:0;height:40px;background:#ddd;font-size:18px;}");

// A box over the whole page, hidden until a script shows it by its id. Its z-index of 1000 puts it
// above the navigator bar, which has 10. `text` and `buttons` go in as markup and are not escaped,
// so a caller must escape any data it puts into them.
QString Overlay(const QString& id, const QString& picture, const QString& text, const QString& buttons)
{
    return QStringLiteral("<div id='") + id
           + QStringLiteral("' style='display:none; position:absolute; left:0; top:0; z-index:1000; width:100%; "
                            "height:100%'><div style='margin:10%; background:#B8DBBB; border:2px solid #006D00; "
                            "text-align:center; padding:12px;'><img src='")
           + picture + QStringLiteral("'/><br/>") + text + buttons + QStringLiteral("</div></div>");
}

// Carried by both the order page and the basket page, under one id, so one pair of script
// functions can serve both.
QString Info_Unsaved()
{
    return Overlay(QStringLiteral("InfoUnsaved"), QStringLiteral("TvtRes-Attention.png"),
                   QStringLiteral("Sepette henüz kaydedilmemiş / sevkedilmemiş ürünler var. Öncelikle siparişin sevkini "
                                  "tamamlayıp, fiş dökümünü tekrar deneyin.<br/><br/><br/>"),
                   QStringLiteral("<button onclick='CloseInfoUnsaved();'>Tamam</button>"));
}

// Each footer is one line of 40 px at any width: pictures at the line's height, texts cut
// rather than wrapped under the next footer.
const QString Order_Footer_Style =
    QStringLiteral(".footer1,.footer2{position:fixed;left:0;right:0;height:40px;background:#ddd;font-size:16px;"
                   "line-height:40px;overflow:hidden;white-space:nowrap;text-overflow:ellipsis;}"
                   ".footer1{bottom:0;}.footer2{bottom:40px;}"
                   ".footer1 img,.footer2 img{width:28px;height:28px;vertical-align:middle;}"
                   ".footer2 table{border-collapse:collapse;}"
                   ".footer2 td{white-space:nowrap;padding:0 2px;}"
                   ".footer2 td:nth-child(odd){width:30px;}");

// A quantity by a unit FORMAT such as "#0.000", with the decimal comma; without a format as
// many decimals as it has, up to three ("1,5").
QString Quantity_Text(double value, const QString& format)
{
    return Regional::Kept_Quantity_Text(value, format.isEmpty() ? QStringLiteral("#0") : format);
}

} // namespace

// Writes each lounge as a line that folds open to its table tiles. The ids are the contract with
// the refresh button: "L." and "X." with the lounge's code, "T." and "P." with the table's key.
// Table_Statuses sends its lines under the same codes and keys, so the two functions must be
// changed together.
QString Tables_Page(int user, const QString& userName, const QString& client, const ModuleLounges::Lounges& lounges,
                    const QString& scriptTag)
{
    const QString u = Three(user);
    QString body = QStringLiteral(
        "<div class='navigator'><div class='nav-center'>Salon ve Masalar</div><div class='nav-1' "
        "onclick='ShowQueryExit(1,0);'></div><div class='nav-2' onclick='RequestTableStatuses();'></div></div>");
    body += Overlay(QStringLiteral("QueryExit"), QStringLiteral("TvtRes-Question.png"),
                    QStringLiteral("Oturum kapatılacaktır.<br/>Onaylıyor musunuz?<br/><br/><br/>"),
                    QStringLiteral("<button onclick='HideQueryExit();'>Vazgeç</button> <a href='/LOGOUTME?USER=") + u
                        + QStringLiteral("'><button>Tamam</button></a>"));
    body += QStringLiteral("<div id='content' class='content'>") + Fold_Script;
    for (int l = 0; l < ModuleLounges::kLoungeSlots; ++l) {
        const ModuleLounges::Lounge_Record& lounge = lounges[size_t(l)];
        // Unused slots are skipped, but `l` stays the slot's index, so the keys of later lounges
        // still match what Table_Key looks up.
        if (lounge.Code.isEmpty())
            continue;
        const QString code = Html_Escape(lounge.Code);
        // Last_Table_Index is the index of the last table, so 11 means 12 tables and -1 means
        // none.
        const int n = lounge.Last_Table_Index + 1;
        int open = 0;
        QString tiles;
        // The tiles are collected in a string of their own because the heading above them needs
        // the number of open tables, which is known only after this loop.
        for (int t = 0; t < n && t < ModuleLounges::kTableSlots; ++t) {
            const ModuleLounges::Table_Record& table = lounge.Tables[size_t(t)];
            const QString k = Three(l) + QLatin1Char('.') + Three(t);
            if (table.Active_Order > 0)
                ++open;
            // A tile is a link to the table's order, with the user and table keys in the query. An
            // order number above 0 is what makes a table open: it colours the tile and counts in
            // the heading.
            tiles += QStringLiteral("<a href='/ORDEREDIT?USER=") + u + QStringLiteral("&TABLE=") + k
                     + QStringLiteral("&PEEKORDER=1'><div class='")
                     + (table.Active_Order > 0 ? QStringLiteral("table hilight") : QStringLiteral("table"))
                     + QStringLiteral("' id='T.") + k
                     + QStringLiteral("'><table width=100%><tr><td><img src='TvtRes-Table.png' height=30/></td><td>")
                     + Html_Escape(table.Description)
                     + QStringLiteral("</td></tr><tr><td colspan=2><img src='TvtRes-Seperator-1.png' width=100% "
                                      "height=1/></td></tr><tr><td colspan=2 align=right id='P.")
                     + k + QStringLiteral("'>") + Amount_Text(table.Grand_Total)
                     + QStringLiteral("</td></tr></table></div></a>");
        }
        QString summary = QStringLiteral("Toplam ") + QString::number(n) + QStringLiteral(" masa ");
        // With 12 tables and 3 open the line goes on with ", 3 açık , 9 boş"; with none open it
        // stops after the total.
        if (open > 0)
            summary += QStringLiteral(", ") + QString::number(open) + QStringLiteral(" açık ") + QStringLiteral(", ")
                       + QString::number(n - open) + QStringLiteral(" boş ");
        body += QStringLiteral("<div class=lounge><table width=100%><tr onclick=\"HideShow('L.") + code
                + QStringLiteral("');\"><td width=40><img src='TvtRes-Table.png'/></td><td><strong>")
                + Html_Escape(lounge.Description) + QStringLiteral("</strong><div id='X.") + code
                + QStringLiteral("'>") + summary + QStringLiteral("</div></td></tr></table><div id='L.") + code
                + QStringLiteral("' style='display:none; width:100%;'><img src='TvtRes-Seperator-1.png' width=100% "
                                 "height=1/><br/>")
                + tiles + QStringLiteral("<div style='clear:both;'></div></div></div>");
    }
    // The breaks let the last lounge scroll up from under the fixed footer.
    body += QStringLiteral("<br/><br/><br/><br/><br/></div>");
    body += QStringLiteral("<div class='footer'><img src='TvtRes-lUser.png' height=32/> ") + Html_Escape(userName)
            + QStringLiteral(" <img src='TvtRes-Network.png' height=32/> ") + Html_Escape(client)
            + QStringLiteral("</div>");
    // Put together last, as the style has to stand in the head before the body built above. The
    // navigator's pictures for this page are named here: the way back and the refresh.
    return Page_Head + Body_Style + Navigator_Style
           + QStringLiteral(
               ".lounge{background:#fff;margin:6px;padding:4px;}"
               ".table{width:120px;height:80px;background:#f0f0f0;border:1px solid #aaa;float:left;margin:4px;"
               "font-size:18px;color:#000;}"
               ".table.hilight{background:#FFC6C6;border:1px solid #9F0000;}"
               ".navigator .nav-1{background-image:url('TvtRes-NavBack.png');}"
               ".navigator .nav-2{background-image:url('TvtRes-Refresh.png');}")
           + QStringLiteral("</STYLE>") + scriptTag + QStringLiteral("</HEAD><BODY>") + body
           + QStringLiteral("</BODY></HTML>");
}

// Two fixed bars of 40 px, the table, order, total and user above the customer. OrderNumber and
// OrderTotal have ids so that a script can reach them without loading the page again. Without an
// order the number is "--" and the customer line says that none is opened yet.
QString Order_Footers(const Footer_Data& f)
{
    QString order = QStringLiteral("--");
    QString customer = QStringLiteral("Henüz Adisyon Açılmadı");
    if (f.Active_Order >= 1) {
        order = QStringLiteral("(") + QString::number(f.Active_Order) + QStringLiteral(")");
        // The customer's text stays unescaped here because the return below escapes the whole of
        // it once; escaping it here as well would show "&amp;" on the screen.
        customer = f.Customer_Record_Type != 0 ? QStringLiteral("Müşteri Seçimi Yapılmadı")
                                               : f.Customer_Code + QLatin1Char('-') + f.Customer_Name;
    }
    return QStringLiteral("<div class='footer2'><table width=100%><tr><td><img src='TvtRes-Meal-m.png'/></td><td>")
           + Html_Escape(f.Table_Description)
           + QStringLiteral("</td><td><img src='TvtRes-Basket-m.png'/></td><td><div id='OrderNumber'>") + order
           + QStringLiteral("</div></td><td><img src='TvtRes-lTotal.png'/></td><td><div id='OrderTotal'>")
           + Amount_Text(f.Basket_Total)
           + QStringLiteral("</div></td><td><img src='TvtRes-lUser.png'/></td><td>") + Html_Escape(f.User_Name)
           + QStringLiteral("</td></tr></table></div><div class='footer1'><img src='TvtRes-lCustomer.png'/> ")
           + Html_Escape(customer) + QStringLiteral("</div>");
}

// The part of the order page above the tiles. It depends only on the keys, the two flags and the
// script, not on the basket's total or the order's number; those are in the tail. The same user on
// the same table thus gets the same head again, which is what GzipTemplate's kept heads rely on.
QString Order_Edit_Head(const QString& user, const QString& table, bool changed, bool toast, const QString& scriptTag)
{
    const QString ch = changed ? QStringLiteral("1") : QStringLiteral("0");
    const QString u = Js_Escape(user);
    const QString t = Js_Escape(table);
    // Leaving goes to the table list and names the table in CLRBASKET. The back button and the
    // overlay's confirm link both use this text, so they lead to the same place.
    const QString exitTarget = QStringLiteral("/TABLESELECT?USER=") + u + QStringLiteral("&CLRBASKET=") + t;
    // Built for every order page: appended into one buffer rather than through temporaries.
    QString head;
    head.reserve(8192);
    // The title's right margin of 166 px comes from the third button: 110 px from the edge plus
    // its 52 px is 162, and 4 more for air. onload gets the changed flag, then the toast flag,
    // then the text to show.
    Append(head, Page_Head, Body_Style, Navigator_Style,
           QStringLiteral(".navigator .nav-1{background-image:url('TvtRes-NavBack.png');}"
                          ".navigator .nav-2{background-image:url('TvtRes-Basket.png');}"
                          ".navigator .nav-3{background-image:url('TvtRes-Print.png');}"
                          // The title keeps clear of the three buttons at a handheld's 480 px.
                          ".navigator .nav-center{margin-right:166px;}"
                          ".category{background:#fff;margin:6px;padding:4px;}"
                          ".items{width:120px;height:120px;float:left;margin:4px;font-size:16px;background:#f0f0f0;"
                          "border:1px solid #aaa;position:relative;overflow:hidden;}"
                          ".items span{font-size:12px;}"
                          ".itemcaption{position:absolute;bottom:0;left:0;right:0;height:30px;"
                          "background:rgba(255,255,255,0.8);}"),
           Order_Footer_Style, Snackbar_Style, QStringLiteral("</STYLE>"), scriptTag,
           QStringLiteral("</HEAD><BODY onload='JavaScript:AlertBasketChanged("), ch, QLatin1Char(','),
           toast ? QStringLiteral("1") : QStringLiteral("0"),
           QStringLiteral(",\"Ürün(ler) adisyona eklendi...\");'>"));
    // The attributes are in single quotes, so the strings in the script calls take double ones.
    // The changed flag goes to both ShowQueryExit and PrintFiche, letting the script treat a
    // basket with unsaved lines differently.
    Append(head,
           QStringLiteral("<div class='navigator'><div class='nav-center'>Adisyon Düzenle (Ürün Seçimi)</div>"
                          "<div class='nav-1' onclick='ShowQueryExit("),
           ch, QStringLiteral(",\""), exitTarget,
           QStringLiteral("\" );'></div><div class='nav-2' id='nav-2' onclick='OpenBasket(\""), u,
           QStringLiteral("\",\""), t, QStringLiteral("\");'></div><div class='nav-3' onclick='PrintFiche("), ch,
           QStringLiteral(",\""), t, QStringLiteral("\");'></div></div>"));
    head += QStringLiteral("<div id='snackbar' class=''>Adisyon Güncellendi...</div> ");
    // The confirm button is wrapped in a plain link, so leaving is an ordinary request and needs
    // no script beyond showing the box.
    head += Overlay(QStringLiteral("QueryExit"), QStringLiteral("TvtRes-Question.png"),
                    QStringLiteral("Çıktığınızda adisyon üzerinde yaptığınız değişiklikler iptal edilecektir.<br/>"
                                   "Onaylıyor musunuz?<br/><br/><br/>"),
                    QStringLiteral("<button onclick='HideQueryExit();'>Vazgeç</button> <a href='") + exitTarget
                        + QStringLiteral("'><button>Tamam</button></a>"));
    head += Info_Unsaved();
    // The content element is left open: the tiles follow inside it and Order_Edit_Tail closes it.
    Append(head, QStringLiteral("<div id='content' class='content'>"), Fold_Script);
    return head;
}

// The tiles without the user and table keys, cut where a key belongs. Each item has two holes,
// first the user's and then the table's, so n items give 2n + 1 chunks: two items make five chunks
// with the holes user, table, user, table. Nothing here depends on who asks, so one result serves
// all users and tables as long as the tree, the units and the money format stay the same.
QStringList Order_Edit_Tiles(const ModuleItemTree::Item_Tree& tree,
                             const std::vector<ModuleLocalization::Unit_Record>& units)
{
    // Fetched once for the whole tree; Amount_Text would ask for the format again at each item.
    const MoneyText::Format money = MoneyText::Handheld();
    QStringList chunks;
    qsizetype items = 0;
    // Counted beforehand so that the list is reserved at its exact final length.
    for (const ModuleItemTree::Tree_Category& category : tree.Categories)
        items += qsizetype(category.Items.size());
    chunks.reserve(2 * items + 1);
    QString chunk;
    for (size_t c = 0; c < tree.Categories.size(); ++c) {
        const ModuleItemTree::Tree_Category& category = tree.Categories[c];
        // The category's place in the tree is the first half of each item key below it, and also
        // names its fold.
        const QString ccc = Three(int(c));
        Append(chunk, QStringLiteral("<div class=category><table width=100%><tr onclick=\"HideShow('L."), ccc,
               QStringLiteral("');\"><td width=40><img src='TvtRes-Meal.png'/></td><td><strong>"),
               Html_Escape(category.Description), QStringLiteral("</strong><div id='X."), ccc, QStringLiteral("'>Toplam "),
               QString::number(category.Items.size()), QStringLiteral(" ürün </div></td></tr></table><div id='L."), ccc,
               QStringLiteral("' style='display:none;; width:100%;'><img src='TvtRes-Seperator-1.png' width=100% "
                              "height=1/><br/>"));
        for (size_t i = 0; i < category.Items.size(); ++i) {
            const ModuleItemTree::Tree_Item& item = category.Items[i];
            const QString key = ccc + QLatin1Char('.') + Three(int(i));
            // A unit index beyond the list gives null rather than a read past its end. The tile
            // then shows the first price and an empty unit name.
            const ModuleLocalization::Unit_Record* unit = item.Unit < units.size() ? &units[item.Unit] : nullptr;
            const Money price = Charged_Price(item, unit);
            Append(chunk, QStringLiteral("<div class='items' id='I."), key, QStringLiteral("' onclick='OpenItemPage(\""), key,
                   QStringLiteral("\",\""));
            // Moves the text gathered so far into the list and leaves `chunk` empty for what
            // follows. The text after the previous item's table key, with any category end and
            // heading in between, is thus part of the chunk that ends here.
            chunks.append(std::exchange(chunk, QString())); // the user key follows
            chunks.append(QStringLiteral("\",\""));          // the table key follows
            // Goes on right after the table key and closes the OpenItemPage call. What is appended
            // here stays in `chunk` until the next item's first hole or the end.
            Append(chunk, QStringLiteral("\");'>"), QStringLiteral("   <div style='background-image :url(\""),
                   ModuleItemTree::Handheld_Picture_Name(item.Sequence),
                   QStringLiteral("\"); background-repeat:no-repeat; background-position:center; background-size:90px; "
                                  "height:110px; width:110px; text-align:left;'><span>"),
                   Html_Escape(item.User_Code), QStringLiteral("</span></div>   <div class='itemcaption'>   "),
                   Html_Escape(item.Description), QStringLiteral("<br/><span><strong>"), MoneyText::Text(price, money),
                   QStringLiteral("</strong> / "), Html_Escape(unit ? unit->DESC : QString()),
                   QStringLiteral("</span>   </div>   </div>"));
        }
        // The tiles float, so a clearing element is needed before the fold closes; without it the
        // fold would have no height and the next category would run into the tiles.
        chunk += QStringLiteral("<div style='clear:both;'></div></div></div>");
    }
    // Appended even when there are no items, which keeps the list one longer than its holes; an
    // empty tree gives one chunk and no hole.
    chunks.append(chunk);
    return chunks;
}

// The changing end of the page: the order's number, the total and the customer. It begins by
// closing the content element that Order_Edit_Head opened; the breaks before that leave room for
// the two fixed footers, 80 px together.
QString Order_Edit_Tail(const Footer_Data& footer)
{
    return QStringLiteral("<br/><br/><br/><br/><br/></div>") + Order_Footers(footer) + QStringLiteral("</BODY></HTML>");
}

// The whole page as one string: the head, the tiles with their holes filled, then the tail. The
// keys are escaped here because the chunks hold only the quotes around them.
QString Order_Edit_Page(const QString& user, const QString& table, bool changed, bool toast,
                        const ModuleItemTree::Item_Tree& tree, const std::vector<ModuleLocalization::Unit_Record>& units,
                        const Footer_Data& footer, const QString& scriptTag)
{
    const QStringList tiles = Order_Edit_Tiles(tree, units);
    const QString u = Js_Escape(user);
    const QString t = Js_Escape(table);
    QString page = Order_Edit_Head(user, table, changed, toast, scriptTag);
    // An estimate to avoid growing on the way: 8 for each hole covers a user key of 3 or a table
    // key of 7 characters, and 4096 is meant for the tail. Longer text only costs another
    // allocation.
    qsizetype size = page.size() + 4096;
    for (const QString& chunk : tiles)
        size += chunk.size() + 8;
    page.reserve(size);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        page += tiles.at(i);
        // A hole follows each chunk but the last. Even places take the user and odd ones the
        // table, the order in which Order_Edit_Tiles cut them; one item gives chunk 0, user, chunk
        // 1, table, chunk 2.
        if (i + 1 < tiles.size())
            page += i % 2 == 0 ? u : t;
    }
    page += Order_Edit_Tail(footer);
    return page;
}

// The page for adding one item: its quantity, its portion if the unit is priced by portion, and
// its properties. The choices are made by script on the elements' ids. Both navigator buttons call
// ReturnToItems, with 0 under the cancel picture and 1 under the complete one.
QString Item_Page(const QString& itemKey, const QString& user, const QString& table,
                  const ModuleItemTree::Tree_Item& item, const ModuleLocalization::Unit_Record& unit,
                  const Footer_Data& footer, const QString& scriptTag)
{
    // ReturnToItems is given the table before the user, here and in Basket_Page, while
    // OpenItemPage and OpenBasket on the order page are given the user first. Swapping them would
    // send each key where the other is expected.
    const QString keys = QLatin1Char('"') + Js_Escape(table) + QStringLiteral("\",\"") + Js_Escape(user) + QLatin1Char('"');
    QString body = QStringLiteral("<div class='navigator'><div class='nav-center'>Adisyon / Ürün Ekle</div>"
                                  "<div class='nav-1' onclick='ReturnToItems(0,")
                   + keys + QStringLiteral(");'></div><div class='nav-2' onclick='ReturnToItems(1,") + keys
                   + QStringLiteral(");'></div></div>");
    // The item's key waits in a hidden element, since the ReturnToItems calls pass only the table
    // and the user.
    body += QStringLiteral("<div id='ItemCodeBuffer' style='display:none;'>") + Html_Escape(itemKey)
            + QStringLiteral("</div>");
    // Portion buttons are offered only for a unit priced by portion; otherwise pieces are added.
    const Money price = unit.Depending_Price ? Charged_Price(item, &unit) : item.Prices[0];
    QString box = QStringLiteral("<div class=itembox><table width=100%><tr><td><img src='")
                  + ModuleItemTree::Handheld_Picture_Name(item.Sequence)
                  + QStringLiteral("' width=128/></td><td><span style='font-size:24px;'>") + Html_Escape(item.Description)
                  + QStringLiteral("</span><br/>") + Amount_Text(price) + QStringLiteral(" / ") + Html_Escape(unit.DESC)
                  + QStringLiteral("</td></tr></table><table><tr>\n");
    // A range unit without buttons gets a field to type into, starting at "1.000", and no plus or
    // minus. The other units get the two step buttons around a field that starts at "1". Both
    // fields have the same id, so the script finds the quantity in either case.
    if (unit.Is_Range && !unit.Has_Buttons) {
        box += QStringLiteral("  <td><input type='text' name='ItemQuantityField' id='ItemQuantityField' "
                              "class='itemquantityfield2' value='1.000' ></td>\n");
    } else {
        box += QStringLiteral(
            "  <td><a class=itemquantitybutton-left onclick=javascript:SetQuantity('DEC');><img src='TvtRes-Minus.png'>"
            "</a></td>\n  <td><input type='text' name='ItemQuantityField' id='ItemQuantityField' "
            "class='itemquantityfield' value='1' min='1' max='10' ></td>\n  <td><a class=itemquantitybutton-right "
            "onclick=javascript:SetQuantity('INC');><img src='TvtRes-Plus.png'></a></td>\n");
    }
    box += QStringLiteral("</tr></table>");
    if (unit.Depending_Price) {
        // Written from 3 down to 0 because the portions float to the right: the first one written
        // lands at the right edge, so they read 0 to 3 from left to right.
        for (int n = 3; n >= 0; --n) {
            // Four portions are written even when the unit has fewer buttons. A missing one has no
            // caption and the value -1 in data-v. Number 1 starts selected, in step with the price
            // Charged_Price gives.
            const QString caption = size_t(n) < unit.Buttons.size() ? unit.Buttons[size_t(n)].CAPTION : QString();
            box += QStringLiteral("<div id='PB.") + QString::number(n) + QStringLiteral("' class='")
                   + (n == 1 ? QStringLiteral("portion selected") : QStringLiteral("portion"))
                   + QStringLiteral("' onclick='SelectPortion(") + QString::number(n) + QStringLiteral(");' data-v='")
                   + QString::number(size_t(n) < unit.Buttons.size() ? unit.Buttons[size_t(n)].VALUE : -1)
                   + QStringLiteral("'>")
                   + Html_Escape(caption) + QStringLiteral("</div>");
        }
    }
    box += QStringLiteral("<div style='clear:both;'></div><table width=100% style='height:300px;border:1px solid #aaa;'>");
    // The surrounding table has a fixed height of 300 px, so an item without properties fills the
    // same space with a pale note instead.
    if (item.Properties.empty()) {
        box += QStringLiteral("<tr ><td align=center valign=center><span style='color:#eee;font-size:22px;'>SEÇİLEBİLİR "
                              "ÖZELLİK YOK</span></td></tr>");
    } else {
        box += QStringLiteral("<tr><td valign=top><span style='text-align:center;'>");
        for (size_t i = 0; i < item.Properties.size(); ++i) {
            const ModuleItemTree::Tree_Property& p = item.Properties[i];
            const QString value = MoneyText::Double_Text(double(p.Price_Or_Ratio), MoneyText::Locale_As_Double(QLocale()));
            QString price;
            // The procedure picks the sign and the kind: 1 and 2 add or take off an amount, 3 and
            // 4 a percentage. A ratio of 10 under 3 reads "(+) %10". Other values show no price at
            // all. This `price` is the property's text and hides the item's price of the same
            // name.
            switch (p.Procedure) {
            case 1: price = QStringLiteral("<br/> (+) ") + value; break;
            case 2: price = QStringLiteral("<br/> (-) ") + value; break;
            case 3: price = QStringLiteral("<br/> (+) %") + QLocale().toString(double(p.Price_Or_Ratio)); break;
            case 4: price = QStringLiteral("<br/> (-) %") + QLocale().toString(double(p.Price_Or_Ratio)); break;
            default: break;
            }
            // The number is the property's place in the item's list, the same in the id and in the
            // SelectProperty call, so the order of the list must not change between building the
            // page and reading the choice.
            box += QStringLiteral("<div id='PRP.") + QString::number(i) + QStringLiteral("' class='property' onclick='SelectProperty(")
                   + QString::number(i) + QStringLiteral(");'>") + Html_Escape(p.Description) + QStringLiteral("<span>")
                   + price + QStringLiteral("</span></div>");
        }
        box += QStringLiteral("</span></td></tr>");
    }
    box += QStringLiteral("</table></div>");
    body += QStringLiteral("<div id='content' class='content'>") + box + QStringLiteral("</div>") + Order_Footers(footer);
    // The check pictures are drawn 32 px wide from 4 px, so they end at 36; the left padding of 40
    // px keeps the text beside them.
    return Page_Head + Body_Style + Navigator_Style
           + QStringLiteral(
               ".navigator .nav-1{background-image:url('TvtRes-Cancel.png');}"
               ".navigator .nav-2{background-image:url('TvtRes-Complate.png');}"
               ".itembox{background:#fff;margin:6px;padding:6px;}"
               ".itemquantityfield{width:45px;font-size:26px;text-align:center;}"
               ".itemquantityfield2{width:120px;font-size:26px;text-align:center;}"
               // The check picture (64 pixels) drawn small beside the label, not under it, and a
               // tile as high as its label and price: it was drawn over the text and cut.
               ".portion{min-width:44px;min-height:48px;float:right;margin:4px;padding:4px 8px 4px 40px;"
               "font-size:16px;line-height:40px;text-align:center;"
               "background:#eee url('TvtRes-PrpSelDis.png') no-repeat 4px center;background-size:32px 32px;}"
               ".portion.selected{background:#C0D9C0 url('TvtRes-PrpSelEn.png') no-repeat 4px center;"
               "background-size:32px 32px;}"
               ".property{min-height:40px;float:left;margin:4px;padding:4px 8px 4px 40px;font-size:18px;"
               "background:#eee url('TvtRes-PrpSelDis-p.png') no-repeat 4px center;background-size:32px 32px;}"
               ".property.selected{background:#C0D9C0 url('TvtRes-PrpSelEn-p.png') no-repeat 4px center;"
               "background-size:32px 32px;}"
               ".property span{font-size:12px;}")
           + Order_Footer_Style + QStringLiteral("</STYLE>") + scriptTag + QStringLiteral("</HEAD><BODY>") + body
           + QStringLiteral("</BODY></HTML>");
}

// The basket's lines with their total and the button that sends the order. Each line's number,
// padded to three digits, ends the ids of its parts: "BN-" the row, "QTY-" the quantity, "LTT-"
// the amount, "BTN-" the buttons. A script can so change a single line in place.
QString Basket_Page(const QString& user, const QString& table, bool changed, const std::vector<Basket_Row>& rows,
                    const Footer_Data& footer, const QString& scriptTag)
{
    const QString ch = changed ? QStringLiteral("1") : QStringLiteral("0");
    const QString u = Js_Escape(user);
    const QString t = Js_Escape(table);
    QString body = QStringLiteral("<div class='navigator'><div class='nav-center'>Sepet</div>"
                                  "<div class='nav-1' onclick='ReturnToItems(0,\"")
                   + t + QStringLiteral("\",\"") + u
                   + QStringLiteral("\");'></div><div class='nav-2' id='nav-2' onclick='ShowQueryExecute();'>")
                   + (changed ? QStringLiteral("<img src='TvtRes-Basket-Changed.png'>") : QString())
                   + QStringLiteral("</div><div class='nav-3' onclick='PrintFiche(") + ch + QStringLiteral(",\"") + t
                   + QStringLiteral("\");'></div></div>");
    // Sending asks first: the navigator button only opens this box, and its confirm button calls
    // ExecuteOrder with the user before the table.
    body += Overlay(QStringLiteral("QueryExecute"), QStringLiteral("TvtRes-Question.png"),
                    QStringLiteral("Ürünler mutfağa/üretime sevk edilecektir.<br/>Onaylıyor musunuz?<br/><br/><br/>"),
                    QStringLiteral("<button onclick='HideQueryExecute();'>Vazgeç</button> "
                                   "<button onclick='ExecuteOrder(\"")
                        + u + QStringLiteral("\",\"") + t + QStringLiteral("\");'>Tamam</button>"));
    body += Info_Unsaved();
    // The column heading is fixed and takes no room in the flow, so the empty 32 px element after
    // it pushes the first line down by the heading's height.
    body += QStringLiteral("<div id='content' class='content' style='background:#fff;'><div class='hheader'>"
                           "<div class='hcapt'>Ürün</div><div class='hqty1'>Pors.</div><div class='hqty2'>Mikt.</div>"
                           "<div class='hprice'>Tutar</div></div><div style='height:32px;'></div>");
    Money total;
    for (const Basket_Row& row : rows) {
        const QString n = Three(row.Sub_Sequence);
        const QString node = QStringLiteral("\"") + t + QStringLiteral("\",\"") + n + QStringLiteral("\");' />");
        // The buttons are hidden by the style until the row is tapped; at a full-width basis they
        // then wrap onto a line of their own. The first quantity is written without a unit's
        // format, the second with the row's.
        body += QStringLiteral("<div class='tnode' id='BN-") + n + QStringLiteral("' onclick='SelectBasketNode(\"") + n
                + QStringLiteral("\");'><div class='tcapt'><table><tr><td width='56' valign='top'><img src='")
                + ModuleItemTree::Handheld_Picture_Name(row.Item_Sequence)
                + QStringLiteral("' width=48px></td><td valign='top'><span><strong>") + Html_Escape(row.Item_Code)
                + QLatin1Char(' ') + Html_Escape(row.Item_Description) + QStringLiteral("</strong><br/>")
                + Html_Escape(row.Option_Names.join(QStringLiteral(", ")))
                + QStringLiteral("</span></td></tr></table></div><div class='tqty1'>")
                + Quantity_Text(row.Quantity_1, QString()) + QStringLiteral("</div><div class='tqty2' id='QTY-") + n
                + QStringLiteral("'>") + Quantity_Text(row.Quantity_2, row.Quantity_Format)
                + QStringLiteral("</div><div class='tprice' id='LTT-") + n + QStringLiteral("'>")
                + Amount_Text(row.Total_Price) + QStringLiteral("</div><div class='tbuttons' id='BTN-") + n
                + QStringLiteral("'><img src='TvtRes-Delete.png' width=32px; onclick='BasketOperation(9,") + node
                + QStringLiteral("<img src='TvtRes-Minus.png'  width=32px; onclick='BasketOperation(0,") + node
                + QStringLiteral("<img src='TvtRes-Plus.png'   width=32px; onclick='BasketOperation(1,") + node
                + QStringLiteral("</div></div>");
        // The total at the foot is summed from the rows shown here, while OrderTotal in the
        // footers comes from the caller's `footer`.
        total += row.Total_Price;
    }
    // Ten blank rows of at least 70 px continue the ruled list and let the last real line scroll
    // clear of the fixed total and footers. They have no ids and no onclick.
    for (int i = 0; i < 10; ++i)
        body += QStringLiteral("<div class='tnode'><div class='tcapt'></div><div class='tqty1'></div>"
                               "<div class='tqty2'></div><div class='tprice'></div></div>");
    // The total's bar is fixed 80 px above the bottom, just over the two footers of 40 px each.
    // Changing their height means changing this offset too.
    body += QStringLiteral("<div class='ffooter'><div class='fcapt'>TOPLAM</div><div class='fqty1'></div>"
                           "<div class='fqty2'></div><div class='ftotal' id='FooterTotal'>")
            + Amount_Text(total) + QStringLiteral("</div></div></div>") + Order_Footers(footer)
            + QStringLiteral("<div id='snackbar' class=''>fiş Yazdırıldı</div>");
    // At 480 px the padding takes 8 and the number columns 56 + 56 + 96 = 208, leaving 264 for the
    // item's name. Heading, rows and total share these widths; a change to one column must be made
    // in all three to keep them aligned.
    return Page_Head + Body_Style + Navigator_Style
           + QStringLiteral(
               ".navigator .nav-center{margin-top:0;}"
               ".navigator .nav-1{background-image:url('TvtRes-NavBack.png');}"
               ".navigator .nav-2{background-image:url('TvtRes-Complate.png');}"
               ".navigator .nav-3{background-image:url('TvtRes-Print.png');}"
               // Rows of columns that keep their widths down to a handheld's 480 px: the item
               // takes what the numbers leave, each number has room for its widest text.
               ".hheader,.tnode,.ffooter{display:flex;flex-wrap:wrap;font-size:18px;box-sizing:border-box;"
               "padding:0 4px;}"
               ".hheader{position:fixed;top:55px;left:0;right:0;height:32px;line-height:32px;background:#eee;"
               "font-weight:bold;z-index:5;}"
               ".hcapt,.tcapt,.fcapt{flex:1 1 0;min-width:0;overflow:hidden;}"
               ".hqty1,.hqty2,.tqty1,.tqty2,.fqty1,.fqty2{flex:0 0 56px;text-align:right;padding-right:6px;"
               "box-sizing:border-box;}"
               ".hprice,.tprice,.ftotal{flex:0 0 96px;text-align:right;white-space:nowrap;}"
               ".tcapt table{width:100%;table-layout:fixed;}.tcapt span{font-size:16px;overflow-wrap:anywhere;}"
               ".ffooter{position:fixed;bottom:80px;left:0;right:0;height:32px;line-height:32px;background:#eee;"
               "font-weight:bold;z-index:5;}"
               ".tnode{background:#fff;min-height:70px;overflow:hidden;border-bottom:1px solid #ddd;}"
               ".tnode.selected{background:#e0e0e0;}"
               ".content{padding-bottom:120px;}"
               ".tbuttons{flex:0 0 100%;display:none;}.tbuttons img{width:32px;height:32px;margin:4px;}")
           + Order_Footer_Style + Snackbar_Style + QStringLiteral("</STYLE>") + scriptTag
           + QStringLiteral("</HEAD><BODY>") + body + QStringLiteral("</BODY></HTML>");
}

// The reply for refreshing the table list without loading the page. It is plain text: lines end in
// a carriage return and fields are parted by tabs. One pass fills two strings, so all lounge lines
// come before the first table line. A lounge line is its code and summary; a table line is its
// key, order number and total.
QString Table_Statuses(const ModuleLounges::Lounges& lounges)
{
    const MoneyText::Format money = MoneyText::Handheld();
    QString loungeLines;
    QString tableLines;
    // Room for 24 characters per table over all slots: 7 for the key, 3 for the separators, the
    // rest for the order number and the total.
    tableLines.reserve(ModuleLounges::kLoungeSlots * ModuleLounges::kTableSlots * 24);
    for (int l = 0; l < ModuleLounges::kLoungeSlots; ++l) {
        const ModuleLounges::Lounge_Record& lounge = lounges[size_t(l)];
        if (lounge.Code.isEmpty())
            continue;
        const int n = lounge.Last_Table_Index + 1;
        int open = 0;
        for (int t = 0; t < n; ++t) {
            const ModuleLounges::Table_Record& table = lounge.Tables[size_t(t)];
            if (table.Active_Order > 0)
                ++open;
            // A table without an open order sends -1, whatever value of 0 or below it holds, so
            // the reader has a single mark to test for.
            Append(tableLines, Three(l), QLatin1Char('.'), Three(t), QLatin1Char('\t'),
                   QString::number(table.Active_Order > 0 ? table.Active_Order : -1), QLatin1Char('\t'),
                   MoneyText::Text(table.Grand_Total, money), QLatin1Char('\r'));
        }
        loungeLines += lounge.Code + QStringLiteral("\tToplam ") + QString::number(n) + QStringLiteral(" masa");
        // The Turkish letters of these two words go out as percent-encoded UTF-8, "ç" as %C3%A7
        // for instance, so the reader has to decode the line before showing it. The counts follow
        // the same rule as on the page: nothing is added when no table is open.
        if (open > 0)
            loungeLines += QStringLiteral(" , ") + QString::number(open) + QStringLiteral(" a%C3%A7%C4%B1k , ")
                           + QString::number(n - open) + QStringLiteral(" bo%C5%9F");
        loungeLines += QLatin1Char('\r');
    }
    return loungeLines + tableLines;
}

// Shows why a request was turned down and offers two ways on. The first link opens the basket
// again; the second goes to the tables with CLRBASKET, which names the table whose basket is to be
// emptied.
QString Refusal_Page(const QString& user, const QString& table, const QString& reason, const QString& scriptTag)
{
    // The keys were checked as digits by the caller; escaped all the same.
    const QString u = Html_Escape(user);
    const QString t = Html_Escape(table);
    return Page_Head + Body_Style + QStringLiteral("</STYLE>") + scriptTag
           + QStringLiteral("</script></HEAD><BODY><table width=100% height=100% border=0><tr><td align=center "
                            "valign=center><img src='TvtRes-Attention.png'/><br/><br/>")
           + Html_Escape(reason) + QStringLiteral("<br/><br/><a href='/OPENBASKET?USER=") + u + QStringLiteral("&TABLE=")
           + t + QStringLiteral("'>Sepete Dön</a><br/><br/><a href='/TABLESELECT?USER=") + u
           + QStringLiteral("&CLRBASKET=") + t
           + QStringLiteral("'>Sepeti Boşalt ve Masalara Dön</a></td></tr></table></BODY></HTML>");
}

// Like the refusal but without a table: its one link to the table list carries no CLRBASKET and so
// asks for no basket to be emptied.
QString Notice_Page(const QString& user, const QString& notice, const QString& scriptTag)
{
    const QString u = Html_Escape(user);
    return Page_Head + Body_Style + QStringLiteral("</STYLE>") + scriptTag
           + QStringLiteral("</script></HEAD><BODY><table width=100% height=100% border=0><tr><td align=center "
                            "valign=center><img src='TvtRes-Attention.png'/><br/><br/>")
           + Html_Escape(notice) + QStringLiteral("<br/><br/><a href='/TABLESELECT?USER=") + u
           + QStringLiteral("'>Masalara Dön</a></td></tr></table></BODY></HTML>");
}

// The type is the place in the list, so 1 is "Masa Servis"; a new label belongs at the end, or the
// later types change their names. A type outside the list gives an empty text. Two of the types
// share one label.
QString Kitchen_Type_Label(int type)
{
    static const char* const labels[] = {"Paket", "Masa Servis", "Paket (SS)", "Paket (YS)", "Paket (Çizelge)",
                                         "Paket (YM)", "Paket (SS)"};
    return type >= 0 && type < int(std::size(labels)) ? QString::fromUtf8(labels[type]) : QString();
}

namespace {

QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// QString::number writes a point whatever the locale, so it is exchanged for the locale's own
// sign; this way no thousands separators come in. With 0 decimals there is no point to exchange.
QString Decimal_Text(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

} // namespace

// The kitchen screen: the waiting orders on the left, the lines of one order on the right.
// `selected` only colours the order's tile blue; the caller must pass the lines that belong to it.
// Tapping an order asks for "/WSL" again with its number in ORD.
QString Kitchen_Page(const std::vector<Kitchen_Order>& orders, qint32 selected, const std::vector<Kitchen_Line>& lines,
                     const QString& scriptTag)
{
    QString list = QStringLiteral("<table border=0 cellspacing='0' cellpadding='0' width='100%'>");
    int i = 0;
    for (const Kitchen_Order& o : orders) {
        const QString number = QString::number(o.Sequence);
        list += QStringLiteral("<a href='/WSL?ORD=") + number
                + QStringLiteral("'><div style='float:bottom;height:64px; margin-bottom:8px; border-radius:6px;background:")
                + (o.Sequence == selected ? QStringLiteral("blue") : QStringLiteral("#000"))
                + QStringLiteral(";'><div style='float:left;width:60px;text-align:center;font-size:32;font-weight:bold;'>")
                + QString::number(++i)
                + QStringLiteral("</div><div style='float:left;width:8px;height:100%;border-left:1px solid #fff;'></div>"
                                 "<div style='float:bottom;padding:4px;text-align:left;'>")
                + Two(o.Hour) + QLatin1Char(':') + Two(o.Minute) + QStringLiteral("<br/>#") + number
                + QStringLiteral(" <br/> ")
                + Html_Escape(o.Table_Description.isEmpty() ? Kitchen_Type_Label(o.Type) : o.Table_Description)
                + QStringLiteral("</div></div></a>");
    }
    list += QStringLiteral("</table>");

    QString detail = QStringLiteral("<table border=0 cellspacing='0' cellpadding='0' width='100%'>");
    // Lines are numbered from 1 in the order given, apart from the numbering of the orders on the
    // left.
    int j = 0;
    for (const Kitchen_Line& l : lines) {
        detail += QStringLiteral("<div style='float:bottom; margin-bottom:10px;margin-top:10px; border-radius:6px;'>"
                                 "<table border=0 width=100%><tr style='font-size:20px;'><td valign=top width=5%>")
                  + QString::number(++j) + QStringLiteral("</font></td><td valign=top width=70%>")
                  + Html_Escape(l.Description);
        for (const QString& option : l.Options)
            detail += QStringLiteral("<br/>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- ") + Html_Escape(option);
        detail += QStringLiteral("</td>");
        // The portion is shown with one decimal, and only for a portion unit. The other lines get
        // an empty cell of the same width, so that the "x" and the count stay in their columns.
        detail += l.Portion_Unit ? QStringLiteral("<td valign=top width=10% align=right>") + Decimal_Text(l.Quantity_1, 1)
                                       + QStringLiteral(" Por</td>")
                                 : QStringLiteral("<td valign=top width=10% align=left>&nbsp;</td>");
        // A whole count is written without decimals and any other with three: 2 is "2", while 1.25
        // is "1,250" under a locale with a decimal comma.
        detail += QStringLiteral("<td valign=top width=3% align=center>x</td><td valign=top width=5% align=left>")
                  + Decimal_Text(l.Quantity_2, l.Quantity_2 == std::floor(l.Quantity_2) ? 0 : 3)
                  + QStringLiteral("</td><td width=5% align=right>&nbsp;</td></tr></table></div>");
    }
    detail += QStringLiteral("</table>");

    // Has a head of its own instead of Page_Head: a dark screen with large white text, and no
    // STYLE element left open for further rules.
    return QStringLiteral("<HTML><HEAD><meta http-equiv='Content-Type' content='text/html; charset=windows-1254'>"
                          "<meta name='viewport' content='width=device-width, initial-scale=1'>"
                          "<STYLE>body {background: #000;font: 20px/26px Tahoma, Arial, Geneva, sans-serif;;color: "
                          "#FFF;padding:0px;margin:0px;} a { color:white; text-decoration:none;}</STYLE>")
           + scriptTag
           + QStringLiteral("</script></HEAD><BODY><table border=0 cellspacing='5' cellpadding='5' width='100%' "
                            "height='100%'><tr height='35' style='font-size:24px; font-weight:bold;'>"
                            "<td align='center' bgcolor='red'>BEKLEYEN SİPARİŞLER</td>"
                            "<td align='center' bgcolor='red'>SİPARİŞ DETAYI</td></tr><tr height='100%'>"
                            "<td width='30%' align='center' valign='top' bgcolor='black'>")
           + list + QStringLiteral("</td><td align='left' valign='top' bgcolor='black'>") + detail
           + QStringLiteral("</td></tr></table></BODY></HTML>");
}

} // namespace HandheldPages
