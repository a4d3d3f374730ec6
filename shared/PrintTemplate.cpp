/*
 * Builds, writes and reads print templates: a fixed array of fields plus picture slots, stored as
 * ISO-8859-9 XML with the pictures in hexadecimal. Default_Design fills a template from built-in
 * tables. Write turns a template into bytes through Out. Read works in two stages: parse reduces
 * the bytes to a Tree of the elements in use, then FieldReader copies the fields by position and
 * stops at the first one it cannot read, keeping what came before. Both directions share the
 * character table, the form type texts and the element names, so a change on one side needs its
 * match on the other.
 */
#include "PrintTemplate.h"

#include "BoundedXmlReader.h"
#include "c32bppDIB.h"

#include <QStringView>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace PrintTemplate {

namespace {

// Indexed by form type, with "" standing for type 0. Read matches these texts exactly against
// FORMTYPE, so a renamed entry would no longer be recognised in files already written.
constexpr const char* kTypeTexts[] = {"", "Invoice", "WayBill", "PayReceipt", "OrderReceipt", "AccountNote",
                                      "WorkShopOrder", "ItemLabel"};

// The six places where ISO-8859-9 differs from ISO-8859-1.
constexpr std::pair<unsigned char, char16_t> kTurkish[] = {
    {0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E}, {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F}};

} // namespace

// Gives -1 for a character that has no byte in the set. The second test is needed because the
// Latin-1 letters displaced by the Turkish ones lie below 0x100: U+011E gives 0xD0, but U+00D0
// must give -1, or it would be written as a byte that reads back as U+011E.
int Iso88599_Byte(char32_t c)
{
    for (const auto& [byte, ch] : kTurkish) {
        if (c == ch)
            return byte;
        if (c == byte)
            return -1; // Ð Ý Þ ð ý þ are not in the set
    }
    return c < 0x100 ? int(c) : -1;
}

// The inverse of Iso88599_Byte, defined for all 256 bytes: outside the six table entries a byte is
// its own code point.
char16_t Iso88599_Char(unsigned char byte)
{
    for (const auto& [b, ch] : kTurkish)
        if (b == byte)
            return ch;
    return char16_t(byte);
}

// Last_Row_Y is left out because Write does not store it; two fields that differ in it alone give
// the same file. A member added to the file format has to be added here too.
bool Template_Field::sameStored(const Template_Field& o) const
{
    return Selected == o.Selected && Code == o.Code && Caption == o.Caption && Border == o.Border &&
           Justify == o.Justify && Wrap == o.Wrap && Font_Name == o.Font_Name && Font_Size == o.Font_Size &&
           Bold == o.Bold && Italic == o.Italic && Top == o.Top && Left == o.Left && Width == o.Width &&
           Height == o.Height && Extension == o.Extension && Image_Index == o.Image_Index;
}

bool Template::sameStored(const Template& o) const
{
    if (Form_Type != o.Form_Type)
        return false;
    for (int i = 0; i < kFieldCount; ++i)
        if (!Fields[size_t(i)].sameStored(o.Fields[size_t(i)]))
            return false;
    // Pictures are compared by the bytes they save, not by pointer, so the same image loaded twice
    // counts as equal. A filled slot against an empty one is a difference without saving either.
    for (size_t i = 0; i < Pictures.size(); ++i) {
        const Picture& a = Pictures[i];
        const Picture& b = o.Pictures[i];
        if (bool(a) != bool(b))
            return false;
        if (a) {
            std::vector<std::uint8_t> x, y;
            a->SaveToStream(x);
            b->SaveToStream(y);
            if (x != y)
                return false;
        }
    }
    return true;
}

QString Form_Type_Text(int type)
{
    // The range check protects the array index. For type 0 or a type above 7 the text is empty,
    // and Write then puts out an empty FORMTYPE.
    return type >= 1 && type <= 7 ? QString::fromUtf8(kTypeTexts[type]) : QString();
}

QString Default_File_Name(int type)
{
    // In the same order as kTypeTexts. Shipped_Template_File chooses the shipped designs through
    // these positions, so reordering the names would give preference rows the wrong file.
    static const char* const names[] = {"",
                                        "FATURA.PVF",
                                        "IRSALIYE.PVF",
                                        "TAHSILAT_MAKBUZU.PVF",
                                        "SIPARIS_FISI.PVF",
                                        "HESAP_PUSULASI.PVF",
                                        "IS_EMRI.PVF",
                                        "URUN_ETIKETI.PVF"};
    return type >= 1 && type <= 7 ? QString::fromUtf8(names[type]) : QString();
}

Template_Field Empty_Field(bool wrap)
{
    Template_Field f;
    f.Wrap = wrap;
    return f;
}

// The lowest bottom edge among the selected fields, 0 when none is selected. In the default
// invoice the long columns end at 80 + 150 = 230, but the balance at 280 with height 6 decides, so
// the result is 286.
int Used_Height(const Template& templ)
{
    int used = 0;
    for (const Template_Field& f : templ.Fields)
        if (f.Selected)
            used = std::max(used, f.Top + f.Height);
    return used;
}

// ---------------------------------------------------------------------------------------------
// Default designs

namespace {

// One row of a design table: a data field or a replaced fixed text.
struct Row {
    // The position in Template::Fields, which must lie below kFieldCount. When two rows name the
    // same index, the one put later wins.
    int index;
    int code; // 198 for a fixed text
    const char* caption;
    int top, left, width, height;
    unsigned flags = 0;
    int justify = 0;
};

// The flags name departures from the usual row: without flags a field is selected, wrapped, plain
// and has no border. That is why two of them are negative.
enum : unsigned { kBorder = 1, kNoWrap = 2, kNotSelected = 4, kBold = 8 };

void put(Template& t, const Row& r)
{
    Template_Field& f = t.Fields[size_t(r.index)];
    // Starting from an empty field leaves nothing of the slot's earlier content, which is how a
    // fixed text can take over a slot that fillers has already set.
    f = Empty_Field(true);
    f.Code = r.code;
    f.Caption = QString::fromUtf8(r.caption);
    f.Top = r.top;
    f.Left = r.left;
    f.Width = r.width;
    f.Height = r.height;
    f.Selected = !(r.flags & kNotSelected);
    f.Border = r.flags & kBorder;
    f.Wrap = !(r.flags & kNoWrap);
    f.Bold = r.flags & kBold;
    f.Justify = r.justify;
}

// Fixed texts `first`..`last` captioned "Sabit Metin #" and index - `minus`, then pictures up to
// `lastPicture` captioned "Resim/Logo #" and index - `pictureMinus` on slots 0, 1, ...; none
// selected.
void fillers(Template& t, int first, int last, int minus, int lastPicture, int pictureMinus)
{
    // For the pay receipt's call (7, 41, 6, 51, 41) this gives "Sabit Metin #1" to "#35" on fields
    // 7 to 41, and the next loop "Resim/Logo #1" to "#10" on fields 42 to 51.
    for (int i = first; i <= last; ++i) {
        Template_Field& f = t.Fields[size_t(i)];
        f = Empty_Field(true);
        f.Code = kFixedText;
        f.Caption = QStringLiteral("Sabit Metin #") + QString::number(i - minus);
        f.Top = 10, f.Left = 10, f.Width = 160, f.Height = 6;
    }
    for (int i = last + 1; i <= lastPicture; ++i) {
        Template_Field& f = t.Fields[size_t(i)];
        f = Empty_Field(true);
        f.Code = kPicture;
        f.Caption = QStringLiteral("Resim/Logo #") + QString::number(i - pictureMinus);
        f.Top = 10, f.Left = 10, f.Width = 40, f.Height = 40;
        // Counted from the first picture field and not from the caption, so each picture field of
        // the form has its own slot: with `last` 41, field 42 gets slot 0 and field 51 slot 9.
        // Write stores no picture for an index of kMaxPictureSlots or more.
        f.Image_Index = i - last - 1;
    }
}

void rows(Template& t, std::initializer_list<Row> list)
{
    for (const Row& r : list)
        put(t, r);
}

constexpr int T = kFixedText;

// In these tables the data codes start at the form type times 100 plus 1: 101 here, 401 on the
// order slip, 701 on the item label. Slots that neither a table nor fillers sets keep the empty
// field from Default_Design.
void invoice(Template& t)
{
    rows(t, {{0, 101, "Unvanı", 30, 10, 70, 6},          {1, 102, "Adresi", 38, 10, 70, 30},
             {2, 103, "V/D", 70, 10, 33, 6},              {3, 104, "V/N", 70, 45, 35, 6},
             {4, 105, "Sevk Tarihi", 54, 165, 35, 6},     {5, 106, "Fatura Tarihi", 62, 165, 35, 6},
             {6, 117, "Saat", 70, 165, 10, 6},            {7, 107, "Ü.Kodu", 80, 10, 16, 150},
             {8, 108, "Ürün/Hizmet Tanımı", 80, 27, 80, 150}, {9, 118, "Birim", 80, 108, 14, 150},
             {10, 109, "B.Fiyatı", 80, 123, 20, 150},     {11, 110, "Miktar", 80, 144, 20, 150},
             {12, 111, "Tutar", 80, 165, 35, 150},        {13, 112, "Net Toplam", 240, 165, 35, 6},
             {14, 113, "İskonto", 247, 165, 35, 6},       {15, 114, "KDV", 254, 165, 35, 6},
             {16, 115, "Gen.Toplam", 261, 165, 35, 6},    {17, 116, "Yazı İle", 270, 40, 160, 6},
             {18, 120, "Hesap Bakiyesi", 280, 40, 50, 6}});
    fillers(t, 19, 52, 17, 62, 51);
}

void waybill(Template& t)
{
    rows(t, {{0, 201, "Unvanı", 30, 10, 70, 6},          {1, 202, "Adresi", 38, 10, 70, 30},
             {2, 203, "V/D", 70, 10, 33, 6},              {3, 204, "V/N", 70, 45, 35, 6},
             {4, 205, "Sevk Tarihi", 54, 165, 35, 6},     {5, 206, "İrsaliye Tarihi", 62, 165, 35, 6},
             {6, 212, "Saat", 70, 165, 10, 6},            {7, 207, "Ü.Kodu", 80, 10, 16, 150},
             {8, 208, "Ürün/Hizmet Tanımı", 80, 27, 80, 150}, {9, 213, "Birimi", 80, 108, 15, 150},
             {10, 209, "B.Fiyatı", 80, 124, 20, 150},     {11, 210, "Miktar", 80, 145, 19, 150},
             {12, 211, "Tutar", 80, 165, 35, 150}});
    // Data occupies fields 0 to 12, so the fillers begin at 13. As they run after the table, a
    // lower start would overwrite data rows.
    fillers(t, 13, 37, 12, 47, 37);
}

void payReceipt(Template& t)
{
    rows(t, {{0, 301, "Unvanı", 30, 10, 70, 6},        {1, 302, "Adresi", 38, 10, 70, 30},
             {2, 303, "V/D", 70, 10, 33, 6},            {3, 304, "V/N", 70, 45, 35, 6},
             {4, 305, "M.Tarihi", 70, 165, 35, 6},      {5, 306, "Tahsilat Tutarı", 90, 10, 33, 6},
             {6, 307, "Yazı İle", 90, 45, 155, 6}});
    fillers(t, 7, 41, 6, 51, 41);
    // Has to follow fillers, which would otherwise put an unselected placeholder back on field 7.
    // Without the kNotSelected flag the sentence is selected from the start.
    put(t, {7, T, "YUKARIDA BELİRTİLEN TUTAR CARİ HESABINIZA ALACAK (TAHSİLAT) OLARAK KAYDEDİLMİŞTİR", 98, 45, 155, 6});
}

void orderSlip(Template& t)
{
    const unsigned B = kBorder, NW = kNoWrap, NS = kNotSelected, BO = kBold;
    rows(t, {{0, 401, "Sipariş Tarihi", 20, 40, 25, 5, B | NW},
             {1, 402, "Sipariş Saati", 20, 66, 15, 5, B | NW},
             {2, 403, "Unvanı", 26, 24, 57, 6, NW},
             {3, 404, "Telefonu", 33, 24, 57, 6, NW},
             {4, 405, "Açık Adresi", 40, 24, 57, 15},
             {5, 406, "Adres Tarifi", 56, 24, 57, 15},
             {6, 407, "Ürün", 78, 1, 48, 100, B},
             {7, 408, "Por.", 78, 50, 8, 100, B},
             {8, 409, "Adet", 78, 59, 8, 100, B},
             {9, 410, "Tutar", 78, 68, 13, 100, B},
             {10, 423, "Genel Toplam", 179, 68, 13, 5, B},
             {11, 421, "KDV Oranı", 78, 82, 8, 100, B | NS},
             {12, 422, "KDV Tutarı", 78, 91, 10, 100, B | NS},
             {13, 424, "Ödemeler", 179, 1, 48, 10, B},
             {14, 413, "Sistem Sipariş No", 5, 5, 20, 5, B | NS},
             {15, 414, "Günlük Sipariş No", 5, 5, 20, 5, B | NS},
             {16, 415, "Hed.Teslim Tarihi", 5, 5, 30, 5, B | NS},
             {17, 416, "Hed.Teslim Saati", 5, 5, 15, 5, B | NS},
             {18, 417, "Garson/Teslimatçı", 5, 5, 20, 5, B | NS},
             {19, 418, "Müşteri Kodu", 5, 5, 20, 5, B | NS},
             {20, 419, "Sipariş Notu", 5, 5, 20, 5, B | NS},
             {21, 420, "Hesap Bakiyesi", 5, 5, 20, 5, B | NS}});
    // The pictures end at field 63, which leaves 64 and 65 free for the two data rows that are
    // added last.
    fillers(t, 22, 54, 10, 63, 54);
    // These texts take over fields 22 to 37 from the fillers. The column heads are placed to fit
    // the data: "Ürün" at top 72 with height 5 ends at 77, just above its column, field 6, at 78.
    // Moving a column means moving its head as well.
    rows(t, {{22, T, "BURAYA FİRMA LOGONUZU YERLEŞTİRİN", 1, 1, 80, 18, BO, 2},
             {23, T, "SİPARİŞ FİŞİ", 20, 1, 38, 5, BO | B, 0},
             {24, T, "BURAYA SLOGANINIZI / REKLAM METNİNİZİ YERLEŞTİRİN", 185, 1, 80, 15, BO, 2},
             {25, T, "Müşteri", 26, 1, 18, 6},
             {26, T, ":", 26, 20, 3, 6},
             {27, T, "Telefonu", 33, 1, 18, 6},
             {28, T, ":", 33, 20, 3, 6},
             {29, T, "Açık Adresi", 44, 1, 18, 6},
             {30, T, ":", 44, 20, 3, 6},
             {31, T, "Adres Tarifi", 60, 1, 18, 6},
             {32, T, ":", 60, 20, 3, 6},
             {33, T, "Ürün", 72, 1, 48, 5, B},
             {34, T, "Por.", 72, 50, 8, 5, B},
             {35, T, "Adet", 72, 59, 8, 5, B},
             {36, T, "Tutar", 72, 68, 13, 5, B},
             {37, T, "Toplam       : ", 179, 50, 17, 5, B}});
    // What the customer owes and the pay types it was paid by stand where the order's total
    // and its pay method stood; those two stay for a design to choose.
    rows(t, {{64, 411, "Toplam", 179, 68, 13, 5, B | NS}, {65, 412, "Tahsilat Şekli", 179, 1, 48, 5, B | NS}});
}

void accountNote(Template& t)
{
    const unsigned B = kBorder, NW = kNoWrap, BO = kBold;
    rows(t, {{0, 501, "Tarih", 24, 54, 25, 5, B | NW},
             {1, 502, "Saat", 24, 80, 15, 5, B | NW},
             {2, 503, "Unvanı", 30, 35, 60, 6, NW},
             {3, 504, "Telefonu", 37, 35, 60, 6, NW},
             {4, 505, "Açık Adresi", 44, 35, 60, 15},
             {5, 506, "Adres Tarifi", 60, 35, 60, 15},
             {6, 507, "Sipariş Tarih ve No", 82, 5, 42, 100, B},
             {7, 508, "Tutar", 82, 48, 15, 100, B},
             {8, 509, "Ödenen", 82, 64, 15, 100, B},
             {9, 510, "Kalan", 82, 80, 15, 100, B},
             {10, 511, "Toplam", 183, 80, 15, 5, B}});
    fillers(t, 11, 45, 10, 55, 45);
    // The list jumps from 13 to 18, so fields 14 to 17 remain unselected placeholders for a design
    // to use.
    rows(t, {{11, T, "BURAYA FİRMA LOGONUZU YERLEŞTİRİN", 5, 5, 90, 18, BO, 2},
             {12, T, "HESAP PUSULASI", 24, 5, 48, 5, BO | B, 0},
             {13, T, "BURAYA SLOGANINIZI / REKLAM METNİNİZİ YERLEŞTİRİN", 190, 5, 90, 15, BO, 2},
             {18, T, "Müşteri", 30, 5, 25, 6},
             {19, T, ":", 30, 31, 3, 6},
             {20, T, "Telefonu", 37, 5, 25, 6},
             {21, T, ":", 37, 31, 3, 6},
             {22, T, "Açık Adresi", 44, 5, 25, 6},
             {23, T, ":", 44, 31, 3, 6},
             {24, T, "Adres Tarifi", 60, 5, 25, 6},
             {25, T, ":", 60, 31, 3, 6},
             {26, T, "Sipariş Tarih ve No", 76, 5, 42, 5, B},
             {27, T, "Tutar", 76, 48, 15, 5, B},
             {28, T, "Ödenen", 76, 64, 15, 5, B},
             {29, T, "Kalan", 76, 80, 15, 5, B},
             {30, T, "Toplam       : ", 183, 58, 21, 5, B}});
}

void workOrder(Template& t)
{
    const unsigned B = kBorder, NW = kNoWrap, NS = kNotSelected, BO = kBold;
    // The data rows lie on both sides of this range, in 0 to 10 and 55 to 62, and are not touched
    // by it. The fixed texts below reuse fields 11 to 23 and 26 to 29, so they have to come later.
    fillers(t, 11, 45, 10, 54, 45);
    rows(t, {{0, 601, "Sipariş Tarihi", 7, 24, 25, 6, NW},
             {1, 602, "Sipariş Saati", 7, 50, 15, 6, NW},
             {2, 603, "Unvanı", 28, 24, 57, 6, NW},
             {3, 604, "Telefonu", 40, 24, 57, 6, NW | NS},
             {4, 605, "Açık Adresi", 47, 24, 57, 15, NS},
             {5, 606, "Adres Tarifi", 63, 24, 57, 15, NS},
             {6, 607, "Ürün", 55, 1, 48, 100, B},
             {7, 608, "Por.", 55, 50, 8, 100, B},
             {8, 609, "Adet", 55, 59, 8, 100, B},
             {9, 610, "Tutar", 85, 68, 13, 100, B | NS},
             {10, 611, "Toplam", 179, 68, 13, 5, B | NS},
             {55, 612, "Tahsilat Şekli", 179, 1, 48, 5, B | NS},
             {56, 613, "Sistem Sipariş No", 14, 24, 20, 6},
             {57, 614, "Günlük Sipariş No", 21, 24, 20, 6},
             {58, 615, "Hed.Teslim Tarihi", 35, 24, 30, 6},
             {59, 616, "Hed.Teslim Saati", 35, 55, 20, 6},
             {60, 617, "Garson/Teslimatçı", 42, 24, 57, 6},
             {61, 618, "İptal Bilgisi", 1, 40, 43, 5, B},
             {62, 619, "Değişim", 55, 68, 13, 100, B}});
    put(t, {11, T, "ÜRETİM İŞ EMRİ", 1, 1, 38, 5, BO | B, 0});
    const char* const heads[] = {"Sis.Sip.No", "Gün.Sip.No", "Müşteri", "Hed.Tesl.", "Teslimatçı"};
    // One label and one colon for each line, 7 apart. k = 2 puts "Müşteri" on field 14 and its
    // colon on field 19, both at top 28, level with the customer's name in field 2. The tops must
    // stay in step with fields 2 and 56 to 60.
    for (int k = 0; k < 5; ++k) {
        put(t, {12 + k, T, heads[k], 14 + 7 * k, 1, 18, 6});
        put(t, {17 + k, T, ":", 14 + 7 * k, 20, 3, 6});
    }
    put(t, {22, T, "Sip.Tar./No", 7, 1, 18, 6});
    put(t, {23, T, ":", 7, 20, 3, 6});
    rows(t, {{26, T, "Ürün", 49, 1, 48, 5, B},
             {27, T, "Por.", 49, 50, 8, 5, B},
             {28, T, "Adet", 49, 59, 8, 5, B},
             {29, T, "Değişim", 49, 68, 13, 5, B}});
}

void itemLabel(Template& t)
{
    const unsigned B = kBorder, NW = kNoWrap, NS = kNotSelected;
    // The selected fields reach down to 21 + 4 = 25, which is what Used_Height gives for this
    // design.
    rows(t, {{0, 701, "Sis.Sip.No", 6, 1, 15, 4},
             {1, 702, "G.Sip.No", 5, 5, 20, 5, NS},
             {2, 703, "Sip.Tarihi", 6, 17, 20, 4, NW},
             {3, 704, "Sip.Saati", 6, 38, 15, 4, NW},
             {4, 705, "H.Tes.Tar.", 1, 17, 20, 4},
             {5, 706, "H.Tes.Saat", 1, 38, 15, 4},
             {6, 707, "Müşt.Kd.", 5, 5, 20, 5, NS},
             {7, 708, "Müşteri Adı", 11, 1, 52, 4, NW},
             {8, 709, "Telefonu", 16, 1, 52, 4, NW},
             {9, 710, "Ürün", 21, 1, 34, 4},
             {10, 711, "Adt1", 21, 36, 8, 4},
             {11, 712, "Adt2", 21, 45, 8, 4},
             {12, 713, "Tutar", 1, 1, 13, 4, NS},
             {13, 714, "Teslimatçı", 5, 5, 20, 5, NS},
             {14, 715, "Sip.Notu", 5, 5, 20, 5, B | NS}});
    fillers(t, 15, 30, 14, 40, 31);
}

} // namespace

Template Default_Design(int type)
{
    Template t;
    // Clears the whole array first, because no form's table covers every slot.
    t.Fields.fill(Empty_Field(true));
    switch (type) {
    case 1: invoice(t); break;
    case 2: waybill(t); break;
    case 3: payReceipt(t); break;
    case 4: orderSlip(t); break;
    case 5: accountNote(t); break;
    case 6: workOrder(t); break;
    case 7: itemLabel(t); break;
    // An unknown type leaves before Form_Type is set: the result has empty fields and the form
    // type of a new Template. Read gets this when neither the file nor the current template has a
    // known type.
    default: return t;
    }
    t.Form_Type = quint8(type);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Collects the file as bytes that are already in its own character set. Only `text` escapes and
// converts; the other members append what they are given, so names and tags must be plain ASCII.
struct Out {
    QByteArray b;
    void raw(const char* s) { b.append(s); }
    void indent(int n) { b.append(n, ' '); }
    void crlf() { b.append("\r\n", 2); }
    void text(const QString& s)
    {
        // toUcs4 joins surrogate pairs, so U+1F600 is written as the single reference &#128512;
        // and not as two halves, which XML does not allow.
        for (char32_t c : s.toUcs4()) {
            switch (c) {
            case '&': raw("&amp;"); continue;
            case '<': raw("&lt;"); continue;
            case '>': raw("&gt;"); continue;
            case '"': raw("&quot;"); continue;
            case '\'': raw("&apos;"); continue;
            default: break;
            }
            const int byte = Iso88599_Byte(c);
            // Line ends and tabs do have a byte, so they are named here explicitly. The euro sign
            // U+20AC has none and becomes &#8364;, while U+011E goes on to be written as the byte
            // 0xD0.
            if (c == 0x9 || c == 0xA || c == 0xD || (byte < 0 && c >= 0x20)) {
                // Line ends and tabs would be normalised away by a reader; characters outside
                // the file's set cannot be written as bytes.
                b.append("&#").append(QByteArray::number(quint32(c))).append(';');
            } else if (c < 0x20) {
                b.append('?'); // XML 1.0 has no form for the other control characters
            } else {
                b.append(char(byte));
            }
        }
    }
    // Text must be passed as a QString. A plain character pointer would convert to bool ahead of
    // QString, pick the next overload and write "True".
    void element(int ind, const char* name, const QString& value)
    {
        indent(ind);
        b.append('<').append(name).append('>');
        text(value);
        b.append("</").append(name).append('>');
        crlf();
    }
    // The spelling is part of the format: `boolean` takes exactly "True" as true.
    void element(int ind, const char* name, bool value)
    {
        indent(ind);
        b.append('<').append(name).append('>').append(value ? "True" : "False").append("</").append(name).append('>');
        crlf();
    }
    void element(int ind, const char* name, int value)
    {
        indent(ind);
        b.append('<').append(name).append('>');
        // A blank stands where a minus sign would, and another follows the digits: 12 is written
        // as " 12 " and -3 as "-3 ". leadingNumber skips the first blank and stops at the second.
        if (value >= 0)
            b.append(' ');
        b.append(QByteArray::number(value)).append(' ');
        b.append("</").append(name).append('>');
        crlf();
    }
    void tag(int ind, const char* t)
    {
        indent(ind);
        b.append(t);
        crlf();
    }
};

QByteArray hexUpper(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // The buffer may start uninitialised because the loop fills exactly two characters for each
    // byte, high half first: 0x4D becomes "4D". FieldReader::picture joins them again in that
    // order.
    QByteArray hex(qsizetype(bytes.size() * 2), Qt::Uninitialized);
    char* p = hex.data();
    for (std::uint8_t v : bytes) {
        *p++ = digits[v >> 4];
        *p++ = digits[v & 15];
    }
    return hex;
}

} // namespace

QByteArray Write(const Template& templ)
{
    Out o;
    o.b.reserve(400 * 1024);
    o.raw("<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?> ");
    o.crlf();
    o.tag(0, "<PRV_FORM_DESCRIPTION>");
    o.element(2, "FORMTYPE", Form_Type_Text(templ.Form_Type));
    o.tag(2, "<FIELDLIST>");
    // The whole array is written, empty and unselected fields included. A FIELD carries no index
    // of its own and the reader goes by position, so leaving one out would shift those after it.
    for (const Template_Field& f : templ.Fields) {
        o.tag(4, "<FIELD>");
        // The order of the elements inside a FIELD is free for Read, which finds them by name. The
        // names are not, and neither is their presence: a missing one stops the reading.
        o.element(6, "SELECTED", f.Selected);
        o.element(6, "TYPE", f.Code);
        o.element(6, "CAPTION", f.Caption);
        o.element(6, "BORDER", f.Border);
        o.element(6, "JUSTIFY", f.Justify);
        o.element(6, "WRAP", f.Wrap);
        o.element(6, "TOP", f.Top);
        o.element(6, "LEFT", f.Left);
        o.element(6, "WIDTH", f.Width);
        o.element(6, "HEIGHT", f.Height);
        o.tag(6, "<FONT>");
        o.element(8, "NAME", f.Font_Name);
        o.element(8, "SIZE", f.Font_Size);
        o.element(8, "BOLD", f.Bold);
        o.element(8, "ITALIC", f.Italic);
        o.tag(6, "</FONT>");
        o.tag(6, "<IMAGE>");
        o.element(8, "IMAGEINDEX", f.Image_Index);
        // Picture data goes out just for a picture field whose index names an existing slot. Two
        // fields that share a slot each carry a full copy.
        const Picture* slot = f.Code == kPicture && f.Image_Index >= 0 && f.Image_Index < kMaxPictureSlots
                                  ? &templ.Pictures[size_t(f.Image_Index)]
                                  : nullptr;
        std::vector<std::uint8_t> bmp;
        // The extension is written together with data or not at all. The reader takes an empty
        // EXTENTION to mean that there is no picture; a filled one without usable HEX would make
        // it stop at this field.
        if (slot && *slot && (*slot)->SaveToStream(bmp)) {
            o.element(8, "EXTENTION", f.Extension);
            o.indent(8);
            o.raw("<HEX>");
            o.b.append(hexUpper(bmp));
            o.raw("</HEX>");
            o.crlf();
        } else {
            o.element(8, "EXTENTION", QString());
            o.element(8, "HEX", QString());
        }
        o.tag(6, "</IMAGE>");
        o.tag(4, "</FIELD>");
    }
    o.tag(2, "</FIELDLIST>");
    o.tag(0, "</PRV_FORM_DESCRIPTION>");
    return o.b;
}

// ---------------------------------------------------------------------------------------------
// Reader

QString Read_Status::text() const
{
    // Answers the outcomes that concern the file as a whole. The remaining codes go on to the
    // second switch, which words the reason for the sentence with field and element.
    switch (code) {
    case Read_Code::Ok: return {};
    case Read_Code::Too_Large: return QStringLiteral("Şablon dosyası çok büyük.");
    case Read_Code::Not_Well_Formed: return QStringLiteral("Şablon dosyası okunamadı.");
    case Read_Code::Too_Deep: return QStringLiteral("Şablon dosyasında iç içe öğeler çok derin.");
    case Read_Code::Too_Many_Attributes: return QStringLiteral("Şablon dosyasında bir öğenin nitelikleri çok fazla.");
    default: break;
    }
    QString what;
    switch (code) {
    case Read_Code::Missing_Element: what = QStringLiteral("eksik öğe"); break;
    case Read_Code::Number_Out_Of_Range: what = QStringLiteral("sayı aralık dışında"); break;
    case Read_Code::Bad_Picture_Data: what = QStringLiteral("resim verisi bozuk"); break;
    case Read_Code::Picture_Not_Loaded: what = QStringLiteral("resim yüklenemedi"); break;
    case Read_Code::Bad_Image_Index: what = QStringLiteral("resim numarası geçersiz"); break;
    case Read_Code::Too_Many_Fields: what = QStringLiteral("256 alandan fazla"); break;
    default: break;
    }
    // The field number counts from 0 and is -1 when FORMTYPE or FIELDLIST is missing. Element and
    // reason are filled in by one call, so a percent sign in an element's name is not taken for a
    // placeholder.
    return QStringLiteral("Şablon dosyası yarım okundu (alan %1, %2: %3).").arg(field).arg(element, what);
}

namespace {

// What a kept element is to the reader; it decides which of its children are kept.
enum class Kind { Root, FieldList, Field, Font, Image, Value, Other };

// The elements the reader uses, with their texts and children in document order. Everything
// else is only checked for well-formedness and dropped, so that padding of any length costs
// no memory.
struct Node {
    QString name;
    QString text;
    Kind kind = Kind::Other;
    // Counts the dropped child elements too; keptAs uses it to limit the fields.
    int children = 0;
    // The children form a list: firstChild, then `next` of each node until -1. The links are
    // indexes into Tree::nodes because pointers would dangle when the vector grows.
    int firstChild = -1;
    int lastChild = -1;
    int next = -1;
};

struct Tree {
    std::vector<Node> nodes;
    int child(int parent, QStringView name) const
    {
        // A negative parent is accepted, so the result of a failed lookup can be passed straight
        // on, as FieldReader does with a missing FONT or IMAGE.
        if (parent < 0)
            return -1;
        for (int c = nodes[size_t(parent)].firstChild; c >= 0; c = nodes[size_t(c)].next)
            if (nodes[size_t(c)].name == name)
                return c;
        return -1;
    }
};

QString decodeIso88599(QByteArrayView bytes)
{
    // One byte becomes exactly one UTF-16 unit, so the length is known beforehand and a file can
    // be cut into pieces anywhere without splitting a character.
    QString s(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char v = in[i];
        // Only 0xD0, 0xDD, 0xDE, 0xF0, 0xFD and 0xFE differ from the code point.
        out[i] = v >= 0xD0 ? Iso88599_Char(v) : char16_t(v);
    }
    return s;
}

// Templates nest five deep; the reader's own stack grows with every open element.
constexpr int kMaxDepth = BoundedXmlReader::kMaxDepth;

class Feeder
{
public:
    // The piece size is raised to at least 1. With 0, next() would add nothing, done() would stay
    // false, and the loops in parse and onlyMisc would not end.
    Feeder(QXmlStreamReader& xml, QByteArrayView bytes, qint64 chunk)
        : m_xml(xml), m_bytes(bytes), m_chunk(std::max<qint64>(chunk, 1))
    {
    }
    bool done() const { return m_fed >= m_bytes.size(); }
    qsizetype fed() const { return m_fed; }
    void next()
    {
        const qsizetype n = qsizetype(std::min<qint64>(m_chunk, m_bytes.size() - m_fed));
        m_xml.addData(decodeIso88599(m_bytes.sliced(m_fed, n)));
        m_fed += n;
    }

private:
    QXmlStreamReader& m_xml;
    // A view, so the bytes must outlive the Feeder.
    QByteArrayView m_bytes;
    qint64 m_chunk;
    qsizetype m_fed = 0;
};

// Whether a text holds only what may follow the root element: blanks, comments and
// processing instructions.
bool onlyMisc(QByteArrayView tail, qint64 chunk)
{
    QXmlStreamReader xml;
    // Blanks, comments and processing instructions are no document by themselves, so the tail is
    // read as the content of a made-up element <r>.
    xml.addData(QStringLiteral("<r>"));
    Feeder feed(xml, tail, chunk);
    bool closing = false; // the wrapper's end tag is added
    int starts = 0;
    for (;;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Invalid:
            // A premature end is how the reader asks for more data. It gets the rest of the tail
            // and then the closing tag; the same error after that means the tail left something
            // open.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || closing)
                return false;
            if (feed.done()) {
                closing = true;
                xml.addData(QStringLiteral("</r>"));
            } else {
                feed.next();
            }
            break;
        case QXmlStreamReader::StartElement:
            // The first start is the wrapper itself, so a second one is an element in the tail.
            if (++starts > 1)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            // An end tag before ours was added comes from the tail, for example a stray </r>,
            // which would otherwise close the wrapper and pass unnoticed.
            if (!closing)
                return false;
            break;
        case QXmlStreamReader::Characters:
            // CDATA is refused even when it holds blanks alone, since XML does not allow it
            // outside the root element.
            if (xml.isCDATA() || !xml.isWhitespace())
                return false;
            break;
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::DTD: return false;
        case QXmlStreamReader::EndDocument: return closing;
        default: break;
        }
    }
}

// Which child of a kept element is kept: the first of each name the reader asks for, and the
// first 257 children of FIELDLIST (the 257th only to name it when reading stops there).
Kind keptAs(const Tree& tree, int parent, QStringView name)
{
    const Node& p = tree.nodes[size_t(parent)];
    auto first = [&](Kind kind) { return tree.child(parent, name) < 0 ? kind : Kind::Other; };
    auto oneOf = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QLatin1StringView(n))
                return true;
        return false;
    };
    switch (p.kind) {
    case Kind::Root:
        if (name == u"FORMTYPE")
            return first(Kind::Value);
        if (name == u"FIELDLIST")
            return first(Kind::FieldList);
        return Kind::Other;
    // `children` does not yet include this element, so the test still passes at a count of 256 and
    // lets the 257th in. The name is not looked at: whatever stands in FIELDLIST takes up a field
    // position.
    case Kind::FieldList: return p.children <= kFieldCount ? Kind::Field : Kind::Other;
    case Kind::Field:
        if (name == u"FONT")
            return first(Kind::Font);
        if (name == u"IMAGE")
            return first(Kind::Image);
        if (oneOf({"CAPTION", "TYPE", "SELECTED", "BORDER", "JUSTIFY", "WRAP", "TOP", "LEFT", "WIDTH", "HEIGHT"}))
            return first(Kind::Value);
        return Kind::Other;
    case Kind::Font: return oneOf({"NAME", "SIZE", "BOLD", "ITALIC"}) ? first(Kind::Value) : Kind::Other;
    case Kind::Image: return oneOf({"EXTENTION", "IMAGEINDEX", "HEX"}) ? first(Kind::Value) : Kind::Other;
    default: return Kind::Other;
    }
}

enum class Parsed { Ok, Not_Well_Formed, Too_Deep, Too_Many_Attributes };

Parsed parse(const QByteArray& bytes, Tree& tree, qint64 chunk)
{
    // Done on the raw bytes, before the XML reader sees them.
    if (!BoundedXmlReader::Within_Attributes(bytes))
        return Parsed::Too_Many_Attributes;
    QXmlStreamReader xml;
    Feeder feed(xml, bytes, chunk);
    std::vector<int> stack; // the kept node of each open element, -1 for one that is dropped
    tree.nodes.reserve(8192);
    bool rootClosed = false;
    for (;;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Invalid:
            // With bytes left, a premature end is a request for the next piece; with none left,
            // the file is cut short.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || feed.done())
                return Parsed::Not_Well_Formed;
            feed.next();
            break;
        case QXmlStreamReader::StartElement: {
            // Tested before the push, so at most kMaxDepth elements are open at once, dropped ones
            // included.
            if (stack.size() >= size_t(kMaxDepth))
                return Parsed::Too_Deep;
            const int parent = stack.empty() ? -1 : stack.back();
            Kind kind = Kind::Other;
            if (stack.empty())
                kind = xml.name() == u"PRV_FORM_DESCRIPTION" ? Kind::Root : Kind::Other;
            else if (parent >= 0)
                kind = keptAs(tree, parent, xml.name());
            // Must come after keptAs, which expects the count of the earlier children.
            if (parent >= 0)
                ++tree.nodes[size_t(parent)].children;
            // The root gets a node whatever its name, so nodes[0] exists after Parsed::Ok and Read
            // can look at it. For a dropped element, -1 goes on the stack; its own children then
            // have no parent node and are dropped as well.
            if (!stack.empty() && kind == Kind::Other) {
                stack.push_back(-1);
                break;
            }
            const int id = int(tree.nodes.size());
            tree.nodes.push_back(Node{xml.name().toString(), {}, kind, 0, -1, -1, -1});
            if (parent >= 0) {
                // Taken after push_back, which may move the nodes and would leave an earlier
                // reference dangling.
                Node& p = tree.nodes[size_t(parent)];
                if (p.lastChild >= 0)
                    tree.nodes[size_t(p.lastChild)].next = id;
                else
                    p.firstChild = id;
                p.lastChild = id;
            }
            stack.push_back(id);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            rootClosed = stack.empty();
            break;
        case QXmlStreamReader::Characters:
            // The text of one element can arrive in several pieces, for instance when it spans two
            // chunks, so it is appended. Text in containers such as FIELD is just layout and is
            // not kept.
            if (!stack.empty() && stack.back() >= 0 && tree.nodes[size_t(stack.back())].kind == Kind::Value)
                tree.nodes[size_t(stack.back())].text += xml.text();
            break;
        case QXmlStreamReader::EndDocument:
            if (!rootClosed)
                return Parsed::Not_Well_Formed;
            // Fed in pieces, the reader ends the document where its data ends once the root is
            // closed; what was not fed yet must be what may follow the root.
            if (!feed.done() && !onlyMisc(QByteArrayView(bytes).sliced(feed.fed()), chunk))
                return Parsed::Not_Well_Formed;
            return Parsed::Ok;
        default: break;
        }
    }
}

// An exact comparison: "true", "1" and " True" all count as false.
bool boolean(const QString& s) { return s == QLatin1String("True"); }

// The leading number of a text: blanks skipped, a sign, digits and a fraction; halves to even.
double leadingNumber(const QString& s)
{
    // For example " 12.5 x" gives 12, "13.5" gives 14, "1e5" gives 1 because the exponent is not
    // read, and "abc" gives 0.
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    QString n;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        n += s[i++];
    bool digits = false;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        n += s[i++], digits = true;
    if (i < s.size() && s[i] == u'.') {
        n += s[i++];
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            n += s[i++], digits = true;
    }
    // A sign or a point alone is no number, but ".5" is, since digits after the point count too.
    if (!digits)
        return 0;
    return std::nearbyint(n.toDouble()); // the default rounding mode: ties to even
}

int hexDigit(char16_t c)
{
    // Lower case is accepted as well, although Write puts out capitals.
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Copies one FIELD node into the template slot of the same position. The first member that fails
// fills in the shared Read_Status and ends the reading. The tree, limits, template and status are
// held by reference and must outlive the reader.
class FieldReader
{
public:
    FieldReader(const Tree& tree, const Read_Limits& limits, Template& t, Read_Status& st)
        : m_tree(tree), m_limits(limits), m_t(t), m_st(st)
    {
    }

    // False when reading stops in this field.
    bool read(int node, int index)
    {
        m_index = index;
        Template_Field& f = m_t.Fields[size_t(index)];
        const int font = m_tree.child(node, u"FONT");
        const int image = m_tree.child(node, u"IMAGE");
        // The chain fixes the order and stops at the first failure. Members read until then stay
        // set and the rest keep their values from the reset, so a field can end up half read. The
        // picture comes last because it needs Extension and Image_Index.
        return text(node, u"CAPTION", f.Caption) && integer(node, u"TYPE", f.Code) &&
               flag(node, u"SELECTED", f.Selected) && flag(node, u"BORDER", f.Border) &&
               integer(node, u"JUSTIFY", f.Justify) && flag(node, u"WRAP", f.Wrap) && integer(node, u"TOP", f.Top) &&
               integer(node, u"LEFT", f.Left) && integer(node, u"WIDTH", f.Width) &&
               integer(node, u"HEIGHT", f.Height) && text(font, u"NAME", f.Font_Name, u"FONT") &&
               integer(font, u"SIZE", f.Font_Size, u"FONT") && flag(font, u"BOLD", f.Bold, u"FONT") &&
               flag(font, u"ITALIC", f.Italic, u"FONT") && text(image, u"EXTENTION", f.Extension, u"IMAGE") &&
               integer(image, u"IMAGEINDEX", f.Image_Index, u"IMAGE") && (f.Last_Row_Y = 0, picture(image, f));
    }

private:
    int find(int parent, QStringView name, QStringView parentName)
    {
        const int c = m_tree.child(parent, name);
        // Names the element that is really absent: without FONT the status says FONT and not NAME,
        // while a FONT that lacks SIZE gives SIZE.
        if (c < 0)
            stop(Read_Code::Missing_Element, parent < 0 && !parentName.isEmpty() ? parentName : name);
        return c;
    }
    void stop(Read_Code code, QStringView element)
    {
        m_st.code = code;
        m_st.field = m_index;
        m_st.element = element.toString();
    }
    bool text(int parent, QStringView name, QString& out, QStringView parentName = {})
    {
        const int c = find(parent, name, parentName);
        if (c < 0)
            return false;
        out = m_tree.nodes[size_t(c)].text;
        return true;
    }
    bool flag(int parent, QStringView name, bool& out, QStringView parentName = {})
    {
        const int c = find(parent, name, parentName);
        if (c < 0)
            return false;
        out = boolean(m_tree.nodes[size_t(c)].text);
        return true;
    }
    bool integer(int parent, QStringView name, int& out, QStringView parentName = {})
    {
        const int c = find(parent, name, parentName);
        if (c < 0)
            return false;
        const double v = leadingNumber(m_tree.nodes[size_t(c)].text);
        // The range of a signed 16-bit number, tested on the rounded double before the cast, so
        // that a long run of digits cannot overflow the int. 32767.4 rounds to 32767 and passes;
        // 32767.5 rounds to 32768 and is refused.
        if (v < -32768 || v > 32767) {
            stop(Read_Code::Number_Out_Of_Range, name);
            return false;
        }
        out = int(v);
        return true;
    }
    bool picture(int image, const Template_Field& f)
    {
        // No extension means no picture: neither the image index nor HEX is checked then.
        if (f.Extension.isEmpty())
            return true;
        // A caller can lower the number of slots but not raise it beyond kMaxPictureSlots; the
        // clamp keeps the index within Pictures.
        if (f.Image_Index < 0 || f.Image_Index >= std::clamp(m_limits.pictureSlots, 0, kMaxPictureSlots)) {
            stop(Read_Code::Bad_Image_Index, u"IMAGEINDEX");
            return false;
        }
        const int hexNode = find(image, u"HEX", u"IMAGE");
        if (hexNode < 0)
            return false;
        const QString& hex = m_tree.nodes[size_t(hexNode)].text;
        // Checked and capped before a byte is decoded; the picture never goes through a file.
        if (hex.size() % 2 != 0 || hex.size() / 2 > m_limits.maxPictureBytes) {
            stop(Read_Code::Bad_Picture_Data, u"HEX");
            return false;
        }
        std::vector<std::uint8_t> bytes(size_t(hex.size() / 2));
        const char16_t* p = reinterpret_cast<const char16_t*>(hex.constData());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Two digits for each byte, so "4D" gives 4 << 4 | 13 = 0x4D. A blank or line break
            // among the digits also counts as bad data.
            const int hi = hexDigit(p[2 * i]), lo = hexDigit(p[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                stop(Read_Code::Bad_Picture_Data, u"HEX");
                return false;
            }
            bytes[i] = std::uint8_t(hi << 4 | lo);
        }
        auto pic = std::make_shared<c32bppDIB>();
        DecodeLimits dl;
        // The limits have to be in place before LoadPicture_Stream, which does the decoding.
        dl.maxPixels = m_limits.maxPicturePixels;
        dl.maxInputBytes = m_limits.maxPictureBytes;
        pic->setDecodeLimits(dl);
        if (!pic->LoadPicture_Stream(std::span<const std::uint8_t>(bytes)) || pic->Width() <= 0) {
            stop(Read_Code::Picture_Not_Loaded, u"HEX");
            return false;
        }
        // Assigned after a successful load, so a picture that fails leaves the slot as it was. A
        // later field with the same index replaces the picture of an earlier one.
        m_t.Pictures[size_t(f.Image_Index)] = std::move(pic);
        return true;
    }

    const Tree& m_tree;
    const Read_Limits& m_limits;
    Template& m_t;
    Read_Status& m_st;
    int m_index = -1;
};

} // namespace

Read_Result Read(const QByteArray& bytes, const Template& current, Reset_To reset, const Read_Limits& limits)
{
    // Begins as a copy of `current`, so a file that is too large, malformed or without FORMTYPE
    // gives the caller's template back unchanged.
    Read_Result r{{}, current};
    if (bytes.size() > limits.maxFileBytes) {
        r.status.code = Read_Code::Too_Large;
        return r;
    }
    Tree tree;
    switch (parse(bytes, tree, limits.chunkBytes)) {
    case Parsed::Ok: break;
    case Parsed::Not_Well_Formed: r.status.code = Read_Code::Not_Well_Formed; return r;
    case Parsed::Too_Deep: r.status.code = Read_Code::Too_Deep; return r;
    case Parsed::Too_Many_Attributes: r.status.code = Read_Code::Too_Many_Attributes; return r;
    }
    // With another root name the index is -1, which makes the next lookup fail and reports
    // FORMTYPE as missing.
    const int root = tree.nodes[0].name == u"PRV_FORM_DESCRIPTION" ? 0 : -1;
    const int formType = tree.child(root, u"FORMTYPE");
    if (formType < 0) {
        r.status = {Read_Code::Missing_Element, -1, QStringLiteral("FORMTYPE")};
        return r;
    }
    // An unknown text matches none of the seven, and the form type of `current` stays.
    for (int t = 1; t <= 7; ++t)
        if (tree.nodes[size_t(formType)].text == QLatin1String(kTypeTexts[t]))
            r.templ.Form_Type = quint8(t);

    Template& t = r.templ;
    // From here on the old content is replaced, even if FIELDLIST turns out to be missing.
    t.Pictures.fill(nullptr);
    // Must follow the loop that sets Form_Type, since the design depends on it. The reset decides
    // what the fields hold that the file does not reach, be it through a short list or an early
    // stop.
    if (reset == Reset_To::Default_Design)
        t.Fields = Default_Design(t.Form_Type).Fields;
    else
        t.Fields.fill(Empty_Field());

    const int list = tree.child(root, u"FIELDLIST");
    if (list < 0) {
        r.status = {Read_Code::Missing_Element, -1, QStringLiteral("FIELDLIST")};
        return r;
    }
    FieldReader reader(tree, limits, t, r.status);
    int index = 0;
    for (int c = tree.nodes[size_t(list)].firstChild; c >= 0; c = tree.nodes[size_t(c)].next, ++index) {
        // The fields read so far are kept; the status alone tells that the file had more.
        if (index == kFieldCount) {
            r.status = {Read_Code::Too_Many_Fields, index, tree.nodes[size_t(c)].name};
            break;
        }
        // The reader has already written the status through its reference, so leaving the loop is
        // enough.
        if (!reader.read(c, index))
            break;
    }
    return r;
}

} // namespace PrintTemplate
