/*
 * Computes the order editor's geometry and hint texts from plain numbers, keeping no state.
 * Drag_Share or Initial_Share gives the share that Arrange turns into stacked rectangles.
 */
#include "OrderEditLayout.h"

#include <algorithm>

namespace OrderEditLayout {

namespace {
constexpr int kTwips = 15;
constexpr int Px(int twips) { return twips / kTwips; }
} // namespace

double Initial_Share(bool linesModule)
{
    return linesModule ? 0.7 : 1.0;
}

double Drag_Share(int mouseY, int innerHeight)
{
    // Avoids dividing by zero before the editor has a height.
    if (innerHeight <= 0)
        return kMinShare;
    const double share = double(mouseY * kTwips + 500) / double(innerHeight * kTwips);
    return std::clamp(share, kMinShare, kMaxShare);
}

Areas Arrange(QSize editor, double share, bool linesModule)
{
    Areas a;
    const int left = Px(90);
    const int width = std::max(0, editor.width() - Px(180));
    // The share applies to the height less 78 pixels. Height 878 at share 0.5 gives a 400-pixel
    // header from 60 to 459, the splitter from 460 and the lines from 466.
    const int headerHeight = std::max(0, int((editor.height() - Px(1170)) * share));
    a.Header = QRect(left, Px(900), width, headerHeight);
    a.Splitter = QRect(left, a.Header.bottom() + 1, width, Px(90));
    if (linesModule) {
        const int top = a.Splitter.bottom() + 1;
        a.Lines = QRect(left, top, width, std::max(0, editor.height() - Px(90) - top));
    }
    a.Picker = QRect(std::max(0, editor.width() - 460), Px(105), 460, std::max(0, editor.height() - Px(105)));
    return a;
}

std::vector<QRect> Toolbar(int editorWidth, const std::vector<int>& widths)
{
    std::vector<QRect> out;
    // Moves leftwards: in width 1000, buttons of 80 and 60 start at 914 and 848, 6 pixels apart.
    int right = editorWidth - Px(90);
    for (int w : widths) {
        out.emplace_back(right - w, Px(120), w, Px(330));
        right -= w + Px(90);
    }
    return out;
}

int Scroll_Range(int pageHeight, int areaHeight)
{
    return std::max(0, pageHeight - areaHeight);
}

QStringList Hint_Lines(long customers, long items, long employees)
{
    // Missing employees alone do not block orders; they are named along with missing customers or
    // items.
    if (customers > 0 && items > 0)
        return {QStringLiteral("Elden sipariş eklemek için 'Yeni Sipariş' butonuna tıklayın.")};
    QString missing;
    if (customers <= 0)
        missing += QStringLiteral("müşterilerinizi ");
    if (items <= 0)
        missing += QStringLiteral("/ ürünlerinizi ");
    if (employees <= 0)
        missing += QStringLiteral("/ çalışanlarınızı ");
    return {QStringLiteral("Sipariş kaydedebilmek için öncelikle,"), missing + QStringLiteral("tanımlayın...")};
}

} // namespace OrderEditLayout
