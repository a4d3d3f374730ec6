/*
 * Holds the design being edited and turns pointer positions, panel edits and file results into
 * changes of it. A drag runs Press, Move, Release: Press picks the field and the mode, Move alters
 * its box, and Release names the field that the property setters then edit. Draw turns the state
 * into shapes in millimetres, and Paint_Design scales these to a device. Fields are addressed by
 * their index in the template throughout, with -1 standing for none. Loading a design type
 * replaces the whole template, so whatever must survive it is set afterwards.
 */
#include "DesignerLogic.h"

#include "Database.h"
#include "ModulePreferences.h"
#include "PrintPainter.h"
#include "c32bppDIB.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace PrintForms {

using PrintTemplate::Template_Field;

namespace {

constexpr double kHandle = 2; // the resize handle square, millimetres

// Shared by the hit test in Press and by Draw, so a field that is unticked or has no caption can't
// be grabbed.
bool drawn(const Template_Field& f)
{
    return f.Selected && !f.Caption.isEmpty();
}

struct Type_Names {
    const char* window;
    const char* command;
};

// Indexed by form type; entry 0 only fills the place of the type without a design. The texts are
// UTF-8 and must be read with fromUtf8, not fromLatin1.
const Type_Names kTypeNames[8] = {
    {"", ""},
    {"Fatura tasarımı", "Fatura tasarımı"},
    {"İrsaliye tasarımı", "İrsaliye tasarımı"},
    {"Tahsilat makbuzu tasarımı", "Tahsilat makbuzu tasarımı"},
    {"Sipariş fişi tasarımı", "Sipariş fişi tasarımı"},
    {"Hesap pusulası tasarımı", "Hesap pusulası tasarımı"},
    {"İş emri formu tasarımı", "İş emri formu tasarımı"},
    {"Ürün Etiketi tasarımı", "Ürün Etiketi tasarımı"},
};

// A null fill or outline leaves that colour invalid, which Paint_Design takes as no brush or no
// pen.
Design_Shape box(const QRectF& r, const char* fill, const char* outline)
{
    Design_Shape s;
    s.kind = Design_Shape::Kind::Box;
    s.box = r;
    if (fill)
        s.fill = QColor(QString::fromLatin1(fill));
    if (outline)
        s.outline = QColor(QString::fromLatin1(outline));
    return s;
}

QRectF boxOf(const Template_Field& f)
{
    return QRectF(f.Left, f.Top, f.Width, f.Height);
}

} // namespace

DesignerLogic::DesignerLogic()
{
    m_fileName = PrintTemplate::Default_File_Name(4);
    Set_Design_Type(1);
}

// Resets the template, the list items and the property and current fields, but neither the grab
// nor the changed flag. Callers that may have a field grabbed call Clear_Grab as well, since the
// old indices would otherwise point into the new design.
void DesignerLogic::Set_Design_Type(int type)
{
    m_t = PrintTemplate::Template();
    m_t.Fields.fill(PrintTemplate::Empty_Field(true));
    // Clamped before the cast because a quint8 would wrap: 256 would become 0, while here it
    // becomes 255.
    m_t.Form_Type = quint8(std::clamp(type, 0, 255));
    if (type >= 1 && type <= 7) {
        m_t.Fields = PrintTemplate::Default_Design(type).Fields;
        m_windowCaption = QStringLiteral("Basılı malzeme tasarımı : ") + QString::fromUtf8(kTypeNames[type].window);
        m_defaultCaption = QStringLiteral("Varsayılan \"") + QString::fromUtf8(kTypeNames[type].command) +
                           QStringLiteral("\" olarak Belirle");
    }
    m_items.clear();
    for (const Template_Field& f : m_t.Fields) {
        // Stops at the first unused slot instead of skipping it, so that list row n stays field n.
        if (f.Code <= 0)
            break;
        const char* head = f.Code == PrintTemplate::kFixedText ? "Metin :"
                           : f.Code == PrintTemplate::kPicture ? "Resim :"
                                                               : "Alan :";
        m_items << QString::fromLatin1(head) + f.Caption;
    }
    m_property = -1;
    m_current = -1;
}

void DesignerLogic::New_Design(int type)
{
    m_defaultEnabled = false;
    m_fileName = PrintTemplate::Default_File_Name(type);
    m_nameChosen = false;
    m_writtenHere = false;
    Set_Design_Type(type);
    Clear_Grab();
}

// Only rows of the list are accepted, which also keeps the index inside the field array. Ticking
// ends a drag and hides the handle, as the field that carries it may be the one being hidden.
void DesignerLogic::Tick(int field, bool selected)
{
    if (field < 0 || field >= m_items.size())
        return;
    m_t.Fields[size_t(field)].Selected = selected;
    m_drag = Drag_None;
    m_handle = -1;
    m_changed = true;
}

void DesignerLogic::Clear_Grab()
{
    m_drag = Drag_None;
    m_moved = -1;
    m_handle = -1;
}

// One millimetre inside the box's far corner, so the 2 mm square is centred on that corner. A
// field at Left 10 with Width 50 ends at 60, and its handle spans 59 to 61, as Draw paints it.
QPoint DesignerLogic::Handle_Position() const
{
    if (m_handle < 0)
        return {};
    const Template_Field& f = m_t.Fields[size_t(m_handle)];
    return QPoint(f.Left + f.Width - 1, f.Top + f.Height - 1);
}

// Tests the handle first and the fields after it, so a field lying over the handle turns the
// resize into a move. The result is true only for a grabbed field; a press on the handle alone
// returns false although a resize has begun. A press on empty paper leaves the handle where it
// was.
bool DesignerLogic::Press(QPointF p)
{
    m_drag = Drag_None;
    if (m_handle >= 0) {
        const QPoint h = Handle_Position();
        if (p.x() >= h.x() && p.x() <= h.x() + kHandle && p.y() >= h.y() && p.y() <= h.y() + kHandle)
            m_drag = Drag_Resize;
    }
    bool grabbed = false;
    // The last field in index order wins: it is the one drawn on top.
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i) {
        const Template_Field& f = m_t.Fields[size_t(i)];
        if (!drawn(f))
            continue;
        // The last millimetre at the right and bottom is left out, so a field's own area ends
        // where its handle begins and can't take the press from it.
        if (f.Left < p.x() && p.x() < f.Left + f.Width - 1 && f.Top < p.y() && p.y() < f.Top + f.Height - 1) {
            m_moved = i;
            // Keeps the distance from the field's corner to the pointer, so the field doesn't jump
            // to the pointer on the first move. With Left 10 and a press at 25.3 the grab is 15;
            // at 30.6 the field moves to 16.
            m_grab = QPoint(Round_Half_Even(p.x() - f.Left), Round_Half_Even(p.y() - f.Top));
            m_drag = Drag_Move;
            m_handle = i;
            m_current = i;
            grabbed = true;
        }
    }
    m_last = p;
    return grabbed;
}

bool DesignerLogic::Move(QPointF p)
{
    if (m_drag == Drag_Resize && m_handle >= 0) {
        Template_Field& f = m_t.Fields[size_t(m_handle)];
        // Never narrower or lower than 3 mm.
        if (p.x() > f.Left + 3)
            f.Width = Round_Half_Even(p.x() - f.Left);
        if (p.y() > f.Top + 3)
            f.Height = Round_Half_Even(p.y() - f.Top);
        m_changed = true;
        return true;
    }
    if (m_drag == Drag_Move && m_moved >= 0) {
        Template_Field& f = m_t.Fields[size_t(m_moved)];
        f.Left = Round_Half_Even(p.x() - m_grab.x());
        f.Top = Round_Half_Even(p.y() - m_grab.y());
        // A repeat of the last point neither sets the changed flag nor asks for a redraw.
        if (p != m_last) {
            m_changed = true;
            m_last = p;
            return true;
        }
    }
    return false;
}

// After a resize the handle disappears; after a move it stays on the field, ready for a resize.
// The property field is replaced only when a drag has ended, so a release on empty paper keeps the
// panel's field.
int DesignerLogic::Release()
{
    int shown = -1;
    if (m_drag == Drag_Resize) {
        shown = m_handle;
        m_handle = -1;
    } else if (m_drag == Drag_Move) {
        shown = m_moved;
        m_moved = -1;
    }
    m_drag = Drag_None;
    if (shown >= 0)
        m_property = shown;
    return shown;
}

// Show_Properties stores its argument unchecked, so the range is checked here. The setters do
// nothing on null.
Template_Field* DesignerLogic::property()
{
    return m_property >= 0 && m_property < PrintTemplate::kFieldCount ? &m_t.Fields[size_t(m_property)] : nullptr;
}

// Replaces character by character, so the length stays the same: "A & B" becomes "A ? B".
QString DesignerLogic::Clean_Caption(const QString& typed)
{
    QString out = typed;
    for (QChar& c : out)
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            c = u'?';
    return out;
}

bool DesignerLogic::Set_Caption(const QString& text)
{
    Template_Field* f = property();
    if (!f || f->Code != PrintTemplate::kFixedText)
        return false;
    f->Caption = Clean_Caption(text);
    m_changed = true;
    return true;
}

void DesignerLogic::Set_Font_Name(const QString& name)
{
    if (Template_Field* f = property()) {
        f->Font_Name = name;
        m_changed = true;
    }
}

void DesignerLogic::Set_Font_Size(int points)
{
    if (Template_Field* f = property()) {
        f->Font_Size = points;
        m_changed = true;
    }
}

void DesignerLogic::Set_Justify(int justify)
{
    if (Template_Field* f = property()) {
        f->Justify = justify;
        m_changed = true;
    }
}

void DesignerLogic::Set_Flag(int which, bool on)
{
    Template_Field* f = property();
    if (!f)
        return;
    switch (which) {
    case 0: f->Bold = on; break;
    case 1: f->Italic = on; break;
    case 2: f->Border = on; break;
    case 3: f->Wrap = on; break;
    // An unknown flag returns before the changed flag is set.
    default: return;
    }
    m_changed = true;
}

// The changed flag is left as it was, and the captions stay because type 0 sets none.
void DesignerLogic::Begin_Open()
{
    Set_Design_Type(0);
    Clear_Grab();
    // The empty design belongs to no file: nothing writes it under the old name unasked.
    m_nameChosen = false;
    m_writtenHere = false;
    m_defaultEnabled = false;
}

// The name is checked first, because a proposed name must not be written to even if no such file
// exists. After Open an existing file gives Ask_Overwrite; after Saved the same file gives Write.
DesignerLogic::Quick_Save DesignerLogic::Quick_Save_Step(bool fileExists) const
{
    if (!m_nameChosen)
        return Quick_Save::Dialog;
    // A file this window wrote was confirmed when it was written; any other one is asked for.
    if (m_writtenHere || !fileExists)
        return Quick_Save::Write;
    return Quick_Save::Ask_Overwrite;
}

PrintTemplate::Read_Status DesignerLogic::Open(const QByteArray& bytes, const QString& fileName)
{
    PrintTemplate::Read_Result r = PrintTemplate::Read(bytes, m_t, PrintTemplate::Reset_To::Default_Design);
    if (!r.status.ok()) {
        // Half a design is not drawn: the design shown, its name and its state stay as they were.
        return r.status;
    }
    // The list and the captions are those of the file type's default design.
    Set_Design_Type(r.templ.Form_Type);
    m_t = std::move(r.templ);
    m_fileName = fileName;
    m_nameChosen = true;
    m_writtenHere = false;
    m_defaultEnabled = true;
    m_changed = false;
    Clear_Grab();
    return r.status;
}

// Call it only after the write succeeded: it clears the changed flag and lets later quick saves
// overwrite this file without asking.
void DesignerLogic::Saved(const QString& fileName)
{
    m_fileName = fileName;
    m_nameChosen = true;
    m_writtenHere = true;
    m_defaultEnabled = true;
    m_changed = false;
}

std::optional<QString> DesignerLogic::Picture_Extension(const QString& path)
{
    // Searches the whole path, so a dot in a folder name can be found; the separator after it then
    // fails the character check. "logo.PNG" gives "PNG" with its case kept, "a.b/logo" gives none.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString ext = path.mid(dot + 1);
    if (ext.isEmpty() || ext.size() > 8)
        return std::nullopt;
    for (QChar c : ext)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return std::nullopt;
    return ext;
}

QSize DesignerLogic::Picture_Size_Mm(QSize pixels, int dotsPerMeterX, int dotsPerMeterY)
{
    constexpr double k96 = 96 / 0.0254;
    // Each axis falls back by itself, so a file stating only one resolution keeps that one.
    const double dx = dotsPerMeterX > 0 ? dotsPerMeterX : k96;
    const double dy = dotsPerMeterY > 0 ? dotsPerMeterY : k96;
    // Whole hundredths of a millimetre first, then millimetres.
    const double w = std::nearbyint(pixels.width() * 100000.0 / dx);
    const double h = std::nearbyint(pixels.height() * 100000.0 / dy);
    return QSize(Round_Half_Even(w / 100), Round_Half_Even(h / 100));
}

// Any failure returns the empty result, so callers test the picture and not the size. The bytes
// are decoded twice: c32bppDIB supplies the picture that is kept, Qt only the resolution.
DesignerLogic::Loaded_Picture DesignerLogic::Load_Picture(const QByteArray& bytes, qint64 maxBytes)
{
    Loaded_Picture out;
    // The size is checked before decoding, and the decoder gets the same limit.
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return out;
    auto pic = std::make_shared<c32bppDIB>();
    DecodeLimits limits;
    limits.maxInputBytes = maxBytes;
    pic->setDecodeLimits(limits);
    if (!pic->LoadPicture_Stream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                               size_t(bytes.size()))) ||
        pic->Width() <= 0 || pic->Height() <= 0)
        return out;
    // The resolution the file states; a file that states none counts as 96 dots per inch.
    int dpmX = 0, dpmY = 0;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage header;
    if (reader.canRead() && reader.read(&header)) {
        // A blank image shows Qt's default resolution. A header equal to it on both axes counts as
        // stating none, and so does a file Qt can't read.
        const QImage plain(1, 1, QImage::Format_RGB32);
        if (header.dotsPerMeterX() != plain.dotsPerMeterX() || header.dotsPerMeterY() != plain.dotsPerMeterY()) {
            dpmX = header.dotsPerMeterX();
            dpmY = header.dotsPerMeterY();
        }
    }
    // The size is taken before the pointer is moved away, as pic is null afterwards.
    out.sizeMm = Picture_Size_Mm(QSize(pic->Width(), pic->Height()), dpmX, dpmY);
    out.picture = std::move(pic);
    return out;
}

// All conditions are checked before anything is written, so a refusal leaves the design as it was.
// The field's box takes the picture's size, replacing any earlier resize.
bool DesignerLogic::Set_Picture(const PrintTemplate::Picture& picture, const QString& extension, QSize sizeMm)
{
    Template_Field* f = property();
    if (!f || !picture || f->Code != PrintTemplate::kPicture || f->Image_Index < 0 ||
        f->Image_Index >= PrintTemplate::kPictureSlots)
        return false;
    m_t.Pictures[size_t(f->Image_Index)] = picture;
    f->Extension = extension;
    f->Width = sizeMm.width();
    f->Height = sizeMm.height();
    m_changed = true;
    return true;
}

// Types 4 and 5 go to 305 and 304, so the number can't be computed from the type.
int DesignerLogic::Default_Setting(int type)
{
    switch (type) {
    case 1: return 301;
    case 2: return 302;
    case 3: return 303;
    case 4: return 305;
    case 5: return 304;
    case 6: return 308;
    default: return 0; // item labels are taken from the settings 305 to 308 by hand
    }
}

// With a stored value "old;1;2;A4" and the path "new" the result is "new;1;2;A4". A stored value
// with fewer than two semicolons has its tail dropped and the path stands alone. A semicolon in
// the path would shift the parts behind it, so such a path is refused.
std::optional<QString> DesignerLogic::Default_Value(const QString& stored, const QString& path)
{
    // The setting holds "path;orientation;copies;paper" and is cut at 255 characters.
    if (path.isEmpty() || path.contains(u';'))
        return std::nullopt;
    QString value = path;
    if (stored.count(u';') >= 2)
        value += stored.mid(stored.indexOf(u';'));
    if (value.size() > ModulePreferences::kMaxText)
        return std::nullopt;
    return value;
}

// The preferences are loaded anew on each call, so the kept parts come from the database's current
// row. Each check returns before the single write at the end.
DesignerLogic::Default_Result DesignerLogic::Make_Default(Database& db, int type, const QString& path)
{
    const int setting = Default_Setting(type);
    if (setting == 0)
        return Default_Result::No_Setting;
    ModulePreferences::Preferences prefs;
    ModulePreferences::Load_Preferences(db, prefs);
    // An update of a missing row would change nothing and say nothing.
    if (std::none_of(prefs.Preferences_Cache.begin(), prefs.Preferences_Cache.end(),
                     [setting](const ModulePreferences::Preference_Record& r) { return r.PRF_Sequence == setting; }))
        return Default_Result::No_Row;
    const std::optional<QString> value = Default_Value(ModulePreferences::Get_Preference(prefs, setting), path);
    if (!value)
        return Default_Result::Bad_Path;
    ModulePreferences::Set_Preference(&db, setting, *value);
    return Default_Result::Written;
}

// The lines are stacked downwards by the font's height, and a blank line adds its height without
// adding a shape.
void DesignerLogic::fixedText(std::vector<Design_Shape>& out, const Template_Field& f, Text_Measure& m) const
{
    // As the renderer draws a value, with the first line 1 mm below the box's top.
    const Font_Style font{f.Font_Name, f.Font_Size, f.Bold, f.Italic};
    const double h = m.Height(font);
    double v = 1;
    for (const QString& line : Break_Lines(f, f.Caption, m)) {
        QString shown = line;
        while (!shown.isEmpty() && shown.back() == u' ')
            shown.chop(1);
        const double lw = m.Width(font, line);
        // For a box 50 mm wide and a line of 20 mm, centring starts at 15, right alignment at 30,
        // and any other value at 1. The width includes trailing blanks, though the drawn text
        // drops them.
        const double hoff = f.Justify == 1 ? (f.Width - lw) / 2 : f.Justify == 2 ? f.Width - lw : 1;
        if (!shown.isEmpty()) {
            Design_Shape s;
            s.kind = Design_Shape::Kind::Text;
            s.box = QRectF(f.Left + hoff - 0.3, f.Top + v - 0.3, m.Width(font, shown), h);
            s.text = shown;
            s.font = font;
            out.push_back(std::move(s));
        }
        v += h;
    }
}

// Shapes are painted in the order they are added: picture or background first, then the border,
// then the text. The moved copy gets an orange box in place of its normal look and shows neither
// picture nor border, but keeps its text.
void DesignerLogic::fieldShapes(std::vector<Design_Shape>& out, int index, bool moved, Text_Measure& m) const
{
    const Template_Field& f = m_t.Fields[size_t(index)];
    const QRectF r = boxOf(f);
    if (moved) {
        out.push_back(box(r, "#FFDFC0", "#FF8000"));
    } else if (f.Code == PrintTemplate::kPicture) {
        const PrintTemplate::Picture& pic =
            f.Image_Index >= 0 && f.Image_Index < PrintTemplate::kPictureSlots ? m_t.Pictures[size_t(f.Image_Index)]
                                                                               : nullptr;
        // An empty slot or a picture without area adds no picture shape, leaving just the grey
        // outline.
        if (pic && pic->Width() > 0 && pic->Height() > 0) {
            Design_Shape s;
            s.kind = Design_Shape::Kind::Picture;
            s.box = Picture_Box(f, pic->Width(), pic->Height());
            s.slot = f.Image_Index;
            out.push_back(std::move(s));
        }
        out.push_back(box(r, nullptr, "#DDDDDD"));
    } else if (f.Code == PrintTemplate::kFixedText) {
        out.push_back(box(r, "#FAFAFA", "#DDDDDD"));
    } else {
        out.push_back(box(r, "#C0C0FF", "#A0A0DF"));
    }
    if (!moved && f.Border)
        out.push_back(box(r, nullptr, "#000000"));
    if (f.Code == PrintTemplate::kFixedText) {
        fixedText(out, f, m);
    } else if (f.Code != PrintTemplate::kPicture) {
        Design_Shape s;
        s.kind = Design_Shape::Kind::Text;
        s.font = Font_Style{QStringLiteral("Arial TUR"), 6, false, false};
        s.text = u'<' + f.Caption + u'>';
        // Only the top-left corner places the text; the measured width and height don't clip it.
        s.box = QRectF(f.Left + 1, f.Top + 1, m.Width(s.font, s.text), m.Height(s.font));
        s.colour = QColor(0, 0, 255);
        out.push_back(std::move(s));
    }
}

std::vector<Design_Shape> DesignerLogic::Draw(Text_Measure& m) const
{
    std::vector<Design_Shape> out;
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i)
        if (drawn(m_t.Fields[size_t(i)]))
            fieldShapes(out, i, false, m);
    // The grabbed field was already drawn in its place above; this second copy covers it and any
    // field lying over it.
    if (m_moved >= 0)
        fieldShapes(out, m_moved, true, m);
    if (m_handle >= 0) {
        const Template_Field& f = m_t.Fields[size_t(m_handle)];
        // Half the handle on each side of the corner gives the same square that Press tests.
        const QRectF square(f.Left + f.Width - kHandle / 2, f.Top + f.Height - kHandle / 2, kHandle, kHandle);
        out.push_back(m_drag == Drag_Resize ? box(square, "#0000FF", "#FF0000") : box(square, "#FFDFC0", "#FF8000"));
    }
    return out;
}

// The template must be the one the shapes were made from, because a picture shape carries just its
// slot number.
void Paint_Design(QPainter& painter, const std::vector<Design_Shape>& shapes, const PrintTemplate::Template& templ,
                  double pxPerMm)
{
    const QPaintDevice* device = painter.device();
    const double deviceDpi = device ? device->logicalDpiY() : 96.0;
    // Qt sizes points by the device's resolution, so this factor cancels it out. At 3.78 pixels
    // per millimetre it is about 1 on a 96 dpi device and about 0.5 at 192 dpi, giving the same
    // pixel size on both.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    auto px = [pxPerMm](const QRectF& r) {
        return QRectF(r.left() * pxPerMm, r.top() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Lines are 0.2 mm wide but at least one pixel: at 3.78 that would be 0.756, so 1 is used.
    const double penWidth = std::max(1.0, pxPerMm * 0.2);
    for (const Design_Shape& s : shapes) {
        switch (s.kind) {
        case Design_Shape::Kind::Box: {
            if (s.outline.isValid()) {
                QPen pen(s.outline);
                pen.setWidthF(penWidth);
                painter.setPen(pen);
            } else {
                painter.setPen(Qt::NoPen);
            }
            painter.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(px(s.box));
            break;
        }
        case Design_Shape::Kind::Picture: {
            const PrintTemplate::Picture& pic = templ.Pictures[size_t(s.slot)];
            if (pic)
                painter.drawImage(px(s.box), To_QImage(*pic));
            break;
        }
        case Design_Shape::Kind::Text: {
            QFont f = Make_Font(s.font);
            f.setPointSizeF(f.pointSizeF() * fontScale);
            painter.setFont(f);
            painter.setPen(s.colour);
            // drawText expects the baseline while the box gives the text's top, so the ascent of
            // the scaled font is added.
            const double ascent = QFontMetricsF(f, const_cast<QPaintDevice*>(device)).ascent();
            painter.drawText(QPointF(s.box.left() * pxPerMm, s.box.top() * pxPerMm + ascent), s.text);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace PrintForms
