/*
 * Turns the button descriptions of a panel into widgets and keeps plain pointers to them by panel
 * and button number, so that later calls can find them again. Build fills a caller's layout and
 * reports a new date range at once and a click when it comes, through the two callbacks given to
 * the constructor. Mark and Unmark then work on the stored pointers alone, so a panel has to be
 * built before marking it has an effect.
 */
#include "MainSubMenus.h"

#include "UCDateRange.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace MainWindowLogic;

namespace {

constexpr int kMarkerSize = 10;

// The marker beside a sub-menu's current button; the other buttons carry a blank of its size
// so that their captions do not move. Drawn, so that no font needs a glyph for it.
QIcon subMenuMarker(bool marked)
{
    QPixmap pixmap(kMarkerSize, kMarkerSize);
    pixmap.fill(Qt::transparent);
    if (marked) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QString::fromLatin1(kSubMenuCurrentColour)));
        // With a size of 10 the corners are (1,1), (9,5) and (1,9): a triangle pointing right at
        // the caption, one pixel clear of the edge.
        const QPointF arrow[3] = {{1, 1}, {kMarkerSize - 1.0, kMarkerSize / 2.0}, {1, kMarkerSize - 1.0}};
        p.drawPolygon(arrow, 3);
    }
    return QIcon(pixmap);
}

// An entry the rights grey must look greyed: a caption colour of the style sheet would hide it.
constexpr char kGreyedCaption[] = " QPushButton:disabled { color:#B0B0B0; }";

QString subMenuStyle(const char* colour)
{
    return QStringLiteral("QPushButton { text-align:left; color:%1; }").arg(QString::fromLatin1(colour))
           + QLatin1String(kGreyedCaption);
}

} // namespace

MainSubMenus::MainSubMenus(Clicked clicked, Range_Made rangeMade)
    : m_clicked(std::move(clicked)), m_rangeMade(std::move(rangeMade))
{
}

QLabel* MainSubMenus::Group(const QString& caption)
{
    auto* group = new QLabel(caption);
    group->setStyleSheet(QStringLiteral("background:#FEA02D; color:white; font-weight:bold; font-size:9pt; "
                                        "padding:2px 4px;"));
    return group;
}

void MainSubMenus::Build(int panel, const std::vector<Sub_Menu_Button>& buttons, QVBoxLayout* layout)
{
    if (buttons.empty())
        return;
    const QIcon blank = subMenuMarker(false);
    for (const Sub_Menu_Button& b : buttons) {
        if (!b.group.isEmpty()) {
            if (layout->count() > 0)
                layout->addSpacing(panel == Settings ? 15 : panel == Calls ? 6 : 10);
            QLabel* header = Group(b.group);
            layout->addWidget(header);
            // Filed under the button that starts the group: on the orders panel the headers stand
            // in slots 0 and 3, and the other slots stay null.
            if (b.index >= 0 && b.index < kButtons)
                m_groups[size_t(panel)][size_t(b.index)] = header;
        }
        // The stock, cash and dispatch panels have their date range over their periods.
        if (b.index == 0 && (panel == Stock || panel == Cash || panel == MassDispatch)) {
            auto* range = new UCDateRange;
            m_ranges[size_t(panel)] = range;
            layout->addWidget(range);
            m_rangeMade(panel, range);
        }
        auto* button = new QPushButton(b.caption);
        button->setObjectName(panel == Orders ? QStringLiteral("period%1").arg(b.index)
                                              : QStringLiteral("subMenu%1_%2").arg(panel).arg(b.index));
        button->setFlat(true);
        button->setIcon(blank);
        button->setIconSize(QSize(kMarkerSize, kMarkerSize));
        button->setStyleSheet(subMenuStyle(kSubMenuOtherColour));
        button->setEnabled(b.enabled);
        if (!b.shown)
            button->hide();
        // The description is captured by copy because the vector may be gone when the click comes.
        // The lambda also uses this object, which must therefore outlive the buttons.
        QObject::connect(button, &QPushButton::clicked, button, [this, panel, b] { m_clicked(panel, b); });
        layout->addWidget(button);
        // Hidden and greyed buttons are stored too. A number the panel leaves out, such as 3 for
        // Customers, keeps its null slot, which Mark and Unmark skip.
        m_buttons[size_t(panel)][size_t(b.index)] = button;
    }
    layout->addStretch();
}

QPushButton* MainSubMenus::button(int panel, int index) const
{
    if (panel < 0 || panel >= kPanels || index < 0 || index >= kButtons)
        return nullptr;
    return m_buttons[size_t(panel)][size_t(index)];
}

QLabel* MainSubMenus::group(int panel, int index) const
{
    if (panel < 0 || panel >= kPanels || index < 0 || index >= kButtons)
        return nullptr;
    return m_groups[size_t(panel)][size_t(index)];
}

// Marker and colour follow separate rules. Stock button 5 takes the caption colour while the
// marker stays at the chosen period; on Services only the marker moves, and on Customers neither
// does.
void MainSubMenus::Mark(int panel, int index)
{
    const auto& buttons = m_buttons[size_t(panel)];
    const bool marks = Sub_Menu_Marks(panel, index);
    const bool recolours = Sub_Menu_Recolours(panel);
    for (int i = 0; i < kButtons; ++i) {
        QPushButton* b = buttons[size_t(i)];
        if (!b)
            continue;
        if (marks)
            b->setIcon(subMenuMarker(i == index));
        if (recolours)
            b->setStyleSheet(subMenuStyle(i == index ? kSubMenuCurrentColour : kSubMenuOtherColour));
    }
}

// Caption colours stay as the last Mark left them.
void MainSubMenus::Unmark(int panel)
{
    for (QPushButton* other : m_buttons[size_t(panel)])
        if (other)
            other->setIcon(subMenuMarker(false));
}
