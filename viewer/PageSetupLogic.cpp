/*
 * Edits a working copy of the viewer settings and reports whether the result differs from the
 * settings it began with. The setters change only m_working; Apply is const and builds its result
 * from that copy plus the values passed in, so it can be called repeatedly. The static helpers
 * supply the texts and sketch coordinates and touch no member.
 */
#include "PageSetupLogic.h"

#include <QStringList>

using namespace ModuleViewer;

PageSetupLogic::PageSetupLogic(const ViewerSettings& current, const QString& shownFont)
    : m_current(current), m_working(current), m_shownFont(shownFont)
{
}

void PageSetupLogic::Set_Portrait()
{
    m_working.PageOrient = 1;
    Apply_Orientation_Rule(m_working);
}

void PageSetupLogic::Set_Landscape()
{
    m_working.PageOrient = 2;
    Apply_Orientation_Rule(m_working);
}

void PageSetupLogic::Set_Margins(int left, int right, int top, int bottom)
{
    m_working.SpaceX1 = left;
    m_working.SpaceX2 = right;
    m_working.SpaceY1 = top;
    m_working.SpaceY2 = bottom;
}

PageSetupLogic::ApplyResult PageSetupLogic::Apply(bool pTotals, bool aTotals, bool pNumbers, const QString& fontName,
                                                  const QString& fontSizeText) const
{
    ApplyResult r;
    r.settings = m_working;
    r.settings.pTotals = pTotals;
    r.settings.aTotals = aTotals;
    r.settings.pNumbers = pNumbers;
    r.settings.FontName =
        fontName.isEmpty() || (!m_shownFont.isEmpty() && fontName == m_shownFont) ? m_current.FontName : fontName;
    r.settings.FontSize = Parse_Font_Size(fontSizeText).value_or(m_current.FontSize);
    // The comparison is with the starting settings, so edits that were undone again do not count
    // as a change.
    r.changed = !(r.settings == m_current);
    return r;
}

QString PageSetupLogic::Margin_Text(int millimetres, bool withUnit)
{
    return QString::number(millimetres) + (withUnit ? QStringLiteral("mm") : QString());
}

QString PageSetupLogic::Font_Sample_Caption(const QString& fontName, int size)
{
    // Font_Size_Text brings its own leading blank, so two blanks separate name and size: "Arial"
    // at 10 gives "Arial  10.pnt".
    return fontName + QLatin1Char(' ') + Font_Size_Text(size) + QStringLiteral(".pnt");
}

QString PageSetupLogic::Font_Size_Text(int size)
{
    return QLatin1Char(' ') + QString::number(size);
}

QStringList PageSetupLogic::Font_Sizes()
{
    QStringList sizes;
    for (int s = 7; s <= 24; ++s)
        sizes << Font_Size_Text(s);
    return sizes;
}

PageSetupLogic::Preview PageSetupLogic::Preview_Geometry(const ViewerSettings& w)
{
    // The sizes decide here, not PageOrient, and equal sizes count as portrait. Portrait gives x0
    // = 500 and y0 = 100; with SpaceX1 = SpaceX2 = 10 the vertical margin lines lie at x = 650 and
    // x = 2650.
    const bool portrait = w.PageSizeX <= w.PageSizeY;
    const int W = portrait ? 2800 : 3600;
    const int H = portrait ? 3600 : 2800;
    const int x0 = (3800 - W) / 2;
    const int y0 = (3800 - H) / 2;
    Preview p;
    // The outline's far corner is (W, H) itself, not (x0 + W, y0 + H): the sketch has always
    // been drawn so.
    p.outlineFrom = QPoint(x0, y0);
    p.outlineTo = QPoint(W, H);
    p.left = QLine(x0 + 15 * w.SpaceX1, y0 - 80, x0 + 15 * w.SpaceX1, H + 80);
    p.right = QLine(W - 15 * w.SpaceX2, y0 - 80, W - 15 * w.SpaceX2, H + 80);
    p.top = QLine(x0 - 80, y0 + 15 * w.SpaceY1, W + 80, y0 + 15 * w.SpaceY1);
    p.bottom = QLine(x0 - 80, H - 15 * w.SpaceY2, W + 80, H - 15 * w.SpaceY2);
    return p;
}
