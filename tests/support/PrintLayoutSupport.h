#pragma once

#include "PrintLayout.h"

#include <vector>

// Every character 1 mm wide, every line 4 mm high: layouts that can be worked out by hand.
class Fixed_Measure final : public PrintForms::Text_Measure
{
public:
    double Width(const PrintForms::Font_Style&, const QString& text) override { return double(text.size()); }
    double Height(const PrintForms::Font_Style&) override { return 4; }
};

// A selected field captioned "alan" at the given place, in the field's font defaults.
inline PrintTemplate::Template_Field textField(int code, int top, int left, int width, int height, bool wrap = false,
                                               int justify = 0)
{
    PrintTemplate::Template_Field f = PrintTemplate::Empty_Field();
    f.Selected = true;
    f.Code = code;
    f.Caption = QStringLiteral("alan");
    f.Top = top, f.Left = left, f.Width = width, f.Height = height;
    f.Wrap = wrap;
    f.Justify = justify;
    return f;
}

// The text commands of a field, in drawing order.
inline std::vector<PrintForms::Draw_Command> textsOf(const PrintForms::Layout& l, int field)
{
    std::vector<PrintForms::Draw_Command> out;
    for (const auto& c : l.commands)
        if (c.field == field && c.kind == PrintForms::Draw_Command::Kind::Text)
            out.push_back(c);
    return out;
}

inline const PrintForms::Draw_Command* rectOf(const PrintForms::Layout& l, int field)
{
    for (const auto& c : l.commands)
        if (c.field == field && c.kind == PrintForms::Draw_Command::Kind::Rectangle)
            return &c;
    return nullptr;
}
