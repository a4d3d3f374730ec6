#include "BarcodeLayout.h"

#include "WmfWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zebrik {

namespace {

constexpr uint32_t Transparent = 0xFFFFFFFFu;
constexpr int32_t Largest_Coordinate = 32764;

int32_t Low16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

// X snapped to whole dots: one dot when X is below one and a quarter dots, else the nearest
// whole number of dots.
int32_t Snap_To_Dots(int32_t narrow, int32_t resolution)
{
    const double dot = 2540.0 / resolution;
    const double dots = narrow / dot;
    return dots >= 1.25 ? Nearest(dot * Nearest(dots)) : Nearest(dot);
}

bool Has_Control_Byte(const char* bytes, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// Escapement of the text for each quarter turn. The bars turn clockwise on the page
// (orientation 1 maps the reading direction downwards), so the text turns the same way:
// 270 degrees counter-clockwise for orientation 1 and 90 for orientation 3. Turning it by
// orientation x 90 degrees counter-clockwise instead would lay the text upside down across
// the bars.
int16_t Text_Escapement(int32_t orientation)
{
    static constexpr int16_t Escapement[4] = {0, 2700, 1800, 900};
    return Escapement[orientation & 3];
}

// Element codes as in Code39Symbol.h: '2' and '4' are the wide space and bar.
int32_t Element_Width(char element, int32_t narrow, int32_t wide)
{
    return (element == '2' || element == '4') ? wide : narrow;
}

} // namespace

int32_t Nearest(double value)
{
    return static_cast<int32_t>(std::nearbyint(value)); // default rounding: halves to even
}

int64_t Nearest_Fraction(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return q;
}

int32_t Prepare_Layout(Barcode_Parameters& block, Barcode_Layout& out)
{
    out = Barcode_Layout{};
    const int32_t messageLength = Low16(block.Message_Length);
    if (messageLength < 1 || messageLength > 100)
        return ZEBRIK_ERROR_MESSAGE_LENGTH;
    if (block.Caption_Length < 0 || block.Caption_Length > 100)
        return ZEBRIK_ERROR_CAPTION;
    // A control byte (a zero above all) would cut or garble the caption in every renderer.
    if (Has_Control_Byte(block.Caption, block.Caption_Length))
        return ZEBRIK_ERROR_CAPTION;
    int32_t narrow = Low16(block.Narrow_Width);
    if (narrow == 0)
        narrow = 33;
    if (narrow < 1 || narrow > 500)
        return ZEBRIK_ERROR_NARROW_WIDTH;
    const int32_t ratio = block.Ratio == 0 ? 25 : block.Ratio;
    if (ratio < 20 || ratio > 30)
        return ZEBRIK_ERROR_RATIO;
    const int32_t reduction = Low16(block.Width_Reduction);
    if (reduction < -99 || reduction > 99)
        return ZEBRIK_ERROR_REDUCTION;
    const int32_t barHeight = block.Bar_Height == 0 ? 2540 : block.Bar_Height;
    if (barHeight < 100 || barHeight > 20000)
        return ZEBRIK_ERROR_BAR_HEIGHT;
    int32_t fontSize = Low16(block.Font_Size);
    if (fontSize < 1)
        fontSize = 10;
    if (fontSize > 1000)
        return ZEBRIK_ERROR_FONT_SIZE;

    const uint32_t flags = block.Flags;
    const int32_t orientation = block.Orientation & 3;
    if (flags & ZEBRIK_FLAG_SNAP_TO_DOTS) {
        const bool turned = orientation == 1 || orientation == 3;
        const int32_t resolution = turned ? block.Resolution_Y : block.Resolution_X;
        if (resolution < 72)
            return ZEBRIK_ERROR_RESOLUTION;
        if (turned)
            block.Resolution_X = block.Resolution_Y;
        narrow = Snap_To_Dots(narrow, resolution);
    }

    Code39Symbol::Options options;
    options.fullAscii = flags & ZEBRIK_FLAG_FULL_ASCII;
    options.check = flags & ZEBRIK_FLAG_CHECK_CHARACTER;
    options.leadingPlus = flags & ZEBRIK_FLAG_LEADING_PLUS;
    options.showCheck = flags & ZEBRIK_FLAG_SHOW_CHECK;
    options.starText = flags & ZEBRIK_FLAG_STAR_TEXT;
    if (!Code39Symbol::Encode_Message(std::string_view(block.Message, static_cast<size_t>(messageLength)),
                                      options, out.symbol))
        return ZEBRIK_ERROR_CHARACTER;

    out.narrow = narrow;
    out.wide = static_cast<int32_t>(Nearest_Fraction(int64_t{ratio} * narrow, 10));
    out.reduction = static_cast<int32_t>(Nearest_Fraction(int64_t{narrow} * reduction, 100));
    out.barHeight = barHeight;
    out.quiet = (flags & ZEBRIK_FLAG_QUIET_ZONES) ? ((flags & ZEBRIK_FLAG_BEARER_BARS) ? 12 : 10) : 0;
    int64_t width = int64_t{2} * out.quiet * narrow;
    for (char e : out.symbol.elements)
        width += Element_Width(e, narrow, out.wide);
    out.fontHeight = (flags & ZEBRIK_FLAG_FONT_FROM_HEIGHT)
        ? barHeight / 6
        : static_cast<int32_t>(Nearest_Fraction(int64_t{3528} * fontSize, 100));
    out.textBand = (flags & ZEBRIK_FLAG_NO_TEXT) ? 0 : out.fontHeight;
    out.captionBand = block.Caption_Length > 0 ? out.fontHeight : 0;
    const int64_t height = int64_t{barHeight} + out.textBand + out.captionBand;
    // The height and the font height are checked as well as the width: all of them are
    // 16-bit values in the file.
    if (width > Largest_Coordinate || height > Largest_Coordinate || out.fontHeight > Largest_Coordinate)
        return ZEBRIK_ERROR_TOO_LARGE;
    out.symbolWidth = static_cast<int32_t>(width);
    out.symbolHeight = static_cast<int32_t>(height);
    out.orientation = orientation;
    const bool turned = orientation == 1 || orientation == 3;
    out.pictureWidth = turned ? out.symbolHeight : out.symbolWidth;
    out.pictureHeight = turned ? out.symbolWidth : out.symbolHeight;

    out.flags = flags;
    out.barColour = block.Bar_Colour;
    out.background = block.Background_Colour;
    if (out.barColour == 0 && out.background == 0)
        out.background = 0xFFFFFF;
    out.textColour = block.Text_Colour;
    out.caption.assign(block.Caption, static_cast<size_t>(block.Caption_Length));
    out.faceName.assign(block.Font_Name, sizeof block.Font_Name);
    out.faceName = out.faceName.substr(0, out.faceName.find('\0'));
    return ZEBRIK_OK;
}

std::vector<uint8_t> Draw_Layout(const Barcode_Layout& l, bool disk)
{
    const int32_t X = l.narrow;
    const int32_t W = l.symbolWidth;
    const int32_t H = l.symbolHeight;
    const int32_t G = l.barHeight;
    const int32_t C = l.captionBand;
    const int32_t E = l.textBand;
    const uint32_t flags = l.flags;

    // Every point is drawn as at orientation 0 and written turned.
    auto turn = [&](int32_t x, int32_t y) -> std::pair<int32_t, int32_t> {
        switch (l.orientation) {
        case 1: return {H + y, -x};
        case 2: return {W - x, -H - y};
        case 3: return {-y, x - W};
        default: return {x, y};
        }
    };
    WmfWriter w;
    // Rectangles are written from their top left corner on the page to the bottom right one
    // (y runs upwards): renderers that do not reorder corners still fill them.
    auto rectangle = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const auto a = turn(x1, y1);
        const auto b = turn(x2, y2);
        w.Rectangle(std::min(a.first, b.first), std::max(a.second, b.second), std::max(a.first, b.first),
                    std::min(a.second, b.second));
    };
    auto text = [&](int32_t x, int32_t y, const std::string& bytes) {
        const auto p = turn(x, y);
        w.TextOut(p.first, p.second, bytes);
    };

    w.SetWindowExt(l.pictureWidth, -l.pictureHeight);
    w.SetWindowOrg(0, 0);
    if (l.background != Transparent) {
        w.SelectObject(w.CreateBrush(BS_SOLID, l.background));
        w.SelectObject(w.CreatePen(PS_INSIDEFRAME, 0, l.background));
        rectangle(0, 0, W, -H);
        w.SetBkColor(l.background);
    }
    w.SelectObject(w.CreatePen(PS_INSIDEFRAME, 1, l.barColour));
    w.SelectObject(w.CreateBrush(BS_SOLID, l.barColour));

    const int32_t y0 = -((flags & ZEBRIK_FLAG_TEXT_ABOVE) ? E : 0) - ((flags & ZEBRIK_FLAG_CAPTION_BOTTOM) ? 0 : C);
    int32_t x = l.quiet * X;
    int32_t firstBar = -1;
    int32_t lastBarEnd = 0;
    for (char e : l.symbol.elements) {
        const int32_t width = Element_Width(e, X, l.wide);
        if (e == '3' || e == '4') {
            rectangle(x, y0, x + width - l.reduction, y0 - G);
            if (firstBar < 0)
                firstBar = x;
            lastBarEnd = x + width;
        }
        x += width;
    }
    if (flags & ZEBRIK_FLAG_BEARER_BARS) {
        const bool framed = l.quiet > 0;
        const int32_t left = framed ? 0 : firstBar;
        const int32_t right = framed ? W : lastBarEnd;
        rectangle(left, y0, right, y0 - 2 * X);
        rectangle(left, y0 - G + 2 * X, right, y0 - G);
        if (framed) {
            rectangle(0, y0, 2 * X, y0 - G);
            rectangle(W - 2 * X, y0, W, y0 - G);
        }
    }

    WmfFont font;
    font.height = static_cast<int16_t>(l.fontHeight);
    font.width = static_cast<int16_t>((flags & ZEBRIK_FLAG_FONT_FROM_HEIGHT) ? 5 * X : 0);
    font.escapement = font.orientation = Text_Escapement(l.orientation);
    font.weight = (flags & ZEBRIK_FLAG_BOLD) ? 700 : 400;
    font.italic = (flags & ZEBRIK_FLAG_ITALIC) ? 1 : 0;
    font.underline = (flags & ZEBRIK_FLAG_UNDERLINE) ? 1 : 0;
    font.strikeOut = (flags & ZEBRIK_FLAG_STRIKE_OUT) ? 1 : 0;
    font.charSet = ANSI_CHARSET;
    font.clipPrecision = CLIP_LH_ANGLES;
    font.pitchAndFamily = 0x22; // variable pitch, Swiss: as the system font
    font.faceName = l.faceName;
    w.SelectObject(w.CreateFont(font));
    w.SetTextColor(l.textColour);
    // The background mode matters to text only; set here, after the bars, because some
    // renderers also draw solid fills half transparent in that mode.
    w.SetBkMode(TRANSPARENT);

    const int32_t margin = l.quiet * X;
    if (!(flags & ZEBRIK_FLAG_NO_TEXT) && !l.symbol.text.empty()) {
        w.SetTextAlign(TA_CENTER | TA_TOP);
        const int64_t n = static_cast<int64_t>(l.symbol.text.size());
        const int64_t pitch = Nearest_Fraction(W - 2 * margin, n);
        const int32_t y = -((flags & ZEBRIK_FLAG_CAPTION_BOTTOM) ? 0 : C) - ((flags & ZEBRIK_FLAG_TEXT_ABOVE) ? 0 : G);
        for (int64_t j = 1; j <= n; ++j) {
            const auto cx = static_cast<int32_t>(Nearest_Fraction(2 * j * pitch + 2 * margin - pitch, 2));
            text(cx, y, l.symbol.text.substr(static_cast<size_t>(j - 1), 1));
        }
    }
    if (!l.caption.empty()) {
        w.SetTextAlign(TA_LEFT | TA_TOP);
        text(margin, (flags & ZEBRIK_FLAG_CAPTION_BOTTOM) ? C - H : 0, l.caption);
    }

    // Four blanks in the background colour with a font as tall as the bars: they leave no
    // mark in the transparent background mode, so their font is neither underlined nor
    // struck out (those lines would cross the bars).
    WmfFont blankFont = font;
    blankFont.height = static_cast<int16_t>(G);
    blankFont.width = static_cast<int16_t>((W - 2 * margin) / 8);
    blankFont.underline = 0;
    blankFont.strikeOut = 0;
    w.SelectObject(w.CreateFont(blankFont));
    w.SetTextColor(l.background & 0xFFFFFFu);
    w.SetTextAlign(TA_CENTER);
    text(static_cast<int32_t>(Nearest_Fraction(W, 2)), y0, "    ");

    // The system font, the black pen and the black brush back in the device.
    WmfFont systemFont;
    systemFont.height = 16;
    systemFont.width = 7;
    systemFont.weight = 700;
    systemFont.pitchAndFamily = 0x22;
    systemFont.faceName = "System";
    w.SelectObject(w.CreateFont(systemFont));
    w.SelectObject(w.CreatePen(PS_SOLID, 0, 0));
    w.SelectObject(w.CreateBrush(BS_SOLID, 0));
    return w.Finish(disk);
}

} // namespace zebrik
