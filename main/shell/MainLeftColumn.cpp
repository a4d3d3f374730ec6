/*
 * Lays out a column of header buttons in which the current panel's body opens below its own
 * header. Add_Panel creates both widgets of a panel and stores them under the panel's number, and
 * a click on the header only reports that number to the owner. Arrange then places everything for
 * a given current panel; it touches the widgets of all kPanels, so each panel must have been added
 * before.
 */
#include "MainLeftColumn.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

using namespace MainWindowLogic;

namespace {

constexpr int kHeaderHeight = 25;
constexpr int kLeftWidth = 250;

} // namespace

MainLeftColumn::MainLeftColumn(QWidget* container, std::function<void(int panel)> selected)
    : m_column(new QWidget(container)), m_selected(std::move(selected))
{
    m_column->setAutoFillBackground(true);
}

void MainLeftColumn::Add_Panel(int panel)
{
    auto* header = new QPushButton(Panel_Caption(panel), m_column);
    header->setFlat(true);
    header->setStyleSheet(QStringLiteral("QPushButton { text-align:left; color:#206060; border:1px solid #C0C0C0; }"));
    QObject::connect(header, &QPushButton::clicked, header, [this, panel] { m_selected(panel); });
    auto* body = new QWidget(m_column);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 8, 4, 4);
    layout->setSpacing(2);
    m_headers[size_t(panel)] = header;
    m_bodies[size_t(panel)] = body;
}

QVBoxLayout* MainLeftColumn::layout(int panel) const
{
    // The cast holds because Add_Panel gives each body a QVBoxLayout; the panel must have been
    // added.
    return static_cast<QVBoxLayout*>(m_bodies.at(size_t(panel))->layout());
}

void MainLeftColumn::Arrange(int top, int height, const Panel_Set& enabled, int current)
{
    m_column->setGeometry(2, top, kLeftWidth, height);
    int shown = 0;
    for (bool e : enabled)
        shown += e ? 1 : 0;
    int y = 0;
    for (int i = 0; i < kPanels; ++i) {
        QPushButton* header = m_headers[size_t(i)];
        QWidget* body = m_bodies[size_t(i)];
        const bool on = enabled[size_t(i)];
        header->setVisible(on);
        const bool open = on && i == current;
        body->setVisible(open);
        if (!on)
            continue;
        header->setGeometry(0, y, kLeftWidth, kHeaderHeight);
        y += kHeaderHeight;
        if (open) {
            // The open body takes what the headers leave. With height 600 and 5 headers shown: 600
            // - (125 - 18) - 25 = 468. A column too low for its headers gives 0, not a negative
            // height.
            const int bodyHeight = std::max(0, height - (shown * kHeaderHeight - 18) - kHeaderHeight);
            body->setGeometry(0, y, kLeftWidth, bodyHeight);
            y += bodyHeight;
        }
        y += 1;
    }
}
