#pragma once

#include "PrintLayout.h"
#include "PrintTemplate.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;
class QPainter;

namespace PrintForms {

// One thing the designer draws on its page, in millimetres from the page's top-left corner.
struct Design_Shape {
    enum class Kind { Box, Text, Picture } kind = Kind::Box;
    QRectF box;          // Box: the rectangle; Text: its top-left corner; Picture: where it goes
    QColor fill;         // Box: invalid for none
    QColor outline;      // Box: invalid for none
    QString text;        // Text
    Font_Style font;     // Text
    QColor colour = Qt::black; // Text
    int slot = -1;       // Picture
};

// The template designer's state without a window: the design, the file name, the changed flag,
// the grabbed fields and the drag. The widget `FormDesigner` asks the questions and does the
// file work; this decides what changes. Lengths in millimetres. Used on the UI thread.
class DesignerLogic
{
public:
    enum Drag { Drag_None = 0, Drag_Resize = 1, Drag_Move = 2 };

    // The loading state: the invoice design, no file chosen yet.
    DesignerLogic();

    const PrintTemplate::Template& Design() const { return m_t; }
    int Type() const { return m_t.Form_Type; }
    QString Window_Caption() const { return m_windowCaption; }
    QString Default_Caption() const { return m_defaultCaption; }
    // The list items of the design type's fields, index n standing for field n.
    const QStringList& List_Items() const { return m_items; }

    // The name a save without a dialog uses. It was chosen by the user only after an open or a
    // save; until then it is a proposal and every save asks for a name first.
    const QString& File_Name() const { return m_fileName; }
    bool Name_Chosen() const { return m_nameChosen; }
    bool Changed() const { return m_changed; }
    bool Default_Enabled() const { return m_defaultEnabled; }

    int Moved_Field() const { return m_moved; }
    int Handle_Field() const { return m_handle; }
    int Property_Field() const { return m_property; }
    int Drag_Mode() const { return m_drag; }
    // The field the list's current item follows (-1 none).
    int Current_Item() const { return m_current; }

    // Empties the design (designer empty slots), stores the type and, for 1..7, lays the
    // type's default design over it and sets the captions; type 0 keeps the captions.
    void Set_Design_Type(int type);
    // A new design of the type under its default file name (a proposal, not a chosen name).
    // The caller asks about saving the changes first; the changed flag keeps its value.
    void New_Design(int type);
    // The field's check box in the list.
    void Tick(int field, bool selected);

    // The mouse on the page, in millimetres. Press gives true when a field was grabbed; Move
    // gives true when the page must be drawn again; Release gives the field whose properties
    // are to be shown (-1 none).
    bool Press(QPointF mm);
    bool Move(QPointF mm);
    int Release();
    // The top-left corner of the handle square of the handle field.
    QPoint Handle_Position() const;
    // Clears the moved and the handle field (before printing).
    void Clear_Grab();

    // The property panel's field; the panel edits it.
    void Show_Properties(int field) { m_property = field; }
    // Fixed texts only: "&", "<", ">" and quotes become "?". False when the field is no
    // fixed text.
    bool Set_Caption(const QString& text);
    void Set_Font_Name(const QString& name);
    void Set_Font_Size(int points);
    void Set_Justify(int justify);
    // 0 bold, 1 italic, 2 border, 3 wrap.
    void Set_Flag(int which, bool on);
    static QString Clean_Caption(const QString& typed);

    // Open: the empty type-0 design before the file dialog. It belongs to no file: no name
    // counts as chosen and the default command is disabled until a file is read.
    void Begin_Open();
    // Reads the file's bytes over the empty design, resetting the fields to the default design
    // of the file's type. A file read only in part is not kept: the empty design stays, no
    // name counts as chosen (a later save asks for one), the default command is disabled and
    // the status says what stopped it.
    PrintTemplate::Read_Status Open(const QByteArray& bytes, const QString& fileName);
    // A save without the dialog ("Evet" to the changed question on closing or opening): a name
    // not chosen yet asks for one; an existing file that this window did not write itself (an
    // opened one) is overwritten only after the save command's question.
    enum class Quick_Save { Dialog, Ask_Overwrite, Write };
    Quick_Save Quick_Save_Step(bool fileExists) const;
    // The bytes a save writes.
    QByteArray Bytes() const { return PrintTemplate::Write(m_t); }
    // After the bytes were written under `fileName`.
    void Saved(const QString& fileName);

    // A picture file's extension: the text after the last "." when it is 1 to 8 letters or
    // digits; none otherwise (no "." at all, a path, a blank or any other character).
    static std::optional<QString> Picture_Extension(const QString& path);
    // A picture's size in whole millimetres from its pixels and resolution (dots per metre;
    // 0 or less: 96 dots per inch).
    static QSize Picture_Size_Mm(QSize pixels, int dotsPerMeterX, int dotsPerMeterY);
    struct Loaded_Picture {
        PrintTemplate::Picture picture; // null when the bytes are no picture
        QSize sizeMm;
    };
    // Decodes a picture file's bytes (at most `maxBytes`) in memory.
    static Loaded_Picture Load_Picture(const QByteArray& bytes, qint64 maxBytes = qint64(8) << 20);
    // Puts the picture into the property field's slot with its extension and size. False
    // (nothing changed) when the property field is no picture field with a slot.
    bool Set_Picture(const PrintTemplate::Picture& picture, const QString& extension, QSize sizeMm);

    // The setting that takes the default template of a type (1 → 301 ... 6 → 308); 0 when no
    // setting takes it (item labels and type 0).
    static int Default_Setting(int type);
    // The setting's new value: the path in place of the stored one, the stored orientation,
    // copies and paper kept. None when the path cannot be stored (a ";" or too long).
    static std::optional<QString> Default_Value(const QString& stored, const QString& path);
    enum class Default_Result { Written, No_Setting, Bad_Path, No_Row };
    // Makes `path` the default template of `type`; No_Row when the setting's row is missing
    // (nothing written). Throws DbError.
    static Default_Result Make_Default(Database& db, int type, const QString& path);

    // The page as drawn: fields in index order, the moved field on top, the handle square.
    std::vector<Design_Shape> Draw(Text_Measure& m) const;

private:
    void fixedText(std::vector<Design_Shape>& out, const PrintTemplate::Template_Field& f, Text_Measure& m) const;
    void fieldShapes(std::vector<Design_Shape>& out, int index, bool moved, Text_Measure& m) const;
    PrintTemplate::Template_Field* property();

    PrintTemplate::Template m_t;
    QStringList m_items;
    QString m_windowCaption = QStringLiteral("Basılı Form (Fatura, İrsaliye, Makbuz, Sipariş Fişi, Hesap Pusulası) Tasarımı");
    QString m_defaultCaption = QStringLiteral("Varsayılan olarak belirle");
    QString m_fileName;
    bool m_nameChosen = false;
    bool m_writtenHere = false;
    bool m_changed = false;
    bool m_defaultEnabled = false;
    int m_moved = -1;
    int m_handle = -1;
    int m_property = -1;
    int m_current = -1;
    int m_drag = Drag_None;
    QPoint m_grab;
    QPointF m_last{-1, -1};
};

// Draws the designer's shapes with a painter whose device has `pxPerMm` pixels per
// millimetre; texts follow the scale, not the device's own resolution.
void Paint_Design(QPainter& painter, const std::vector<Design_Shape>& shapes, const PrintTemplate::Template& templ,
                  double pxPerMm);

} // namespace PrintForms
