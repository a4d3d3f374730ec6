#pragma once

#include "ModuleLounges.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QFont>
#include <QHash>
#include <QFontMetricsF>
#include <QImage>
#include <QWidget>
#include <array>

class QPainter;
class UCLoungeButton;

// The touch map of the dine-in floor: the lounge buttons on the left and the chosen lounge's
// tables on the right, on its sketch or as a scrolling list of tiles. Reads the floor model,
// never writes it; tells the host the chosen table. UI thread.
class UCTableSelector : public QWidget
{
    Q_OBJECT
public:
    UCTableSelector(const ModuleLounges::Lounges& lounges, const QString& iconFolder, const QString& currencySymbol,
                    QWidget* parent = nullptr);

    // No table selected; the tiles redrawn.
    void ClearSelections();
    // Buttons, panel and the active lounge redrawn from the model.
    void Refresh_UserControl();
    // The tile view cleared and the tiles of every table (-1) or of that one drawn.
    void DisplaySlideNodes(int index);

    int activeLounge() const { return m_active; }
    int selectedTable() const { return m_selected; }
    int scrollOffset() const { return m_offset; }
    int rows() const { return m_rows; }
    bool showsSketch() const { return m_showSketch; }
    bool gliding() const { return m_glide.Running(); }
    // The sketch with its tables as last drawn, and where it stands inside the border.
    const QImage& sketchFrame() const { return m_sketchFrame; }
    QPoint sketchPosition() const { return m_sketchPos; }
    const QImage& tileView() const { return m_tileView; }
    // The view area (the border) in the selector's coordinates.
    QRect viewRect() const { return m_border; }
    UCLoungeButton* loungeButton(int i) const { return m_buttons[size_t(i)]; }

signals:
    void TableSelected(int lounge, int table);
    void TableDoubleClicked(int lounge, int table);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void prepareTiles();
    void loungePressed(int index);
    void drawTab();
    void showActiveLounge();
    void drawSketch();
    void drawTile(QPainter& p, int index);
    void handCounts();
    void endSketchGlide();
    void endTileGlide();
    const ModuleLounges::Lounge_Record& lounge() const { return m_lounges[size_t(m_active)]; }

    const ModuleLounges::Lounges& m_lounges;
    QString m_currency;
    std::array<UCLoungeButton*, ModuleLounges::kLoungeSlots> m_buttons{};
    std::array<QImage, 4> m_tiles; // free, free selected, occupied, occupied selected
    TouchPicture m_tableRed, m_tableGray, m_customer, m_worker, m_forward;
    // Made once: a refresh draws every tile's texts.
    struct Fonts {
        Fonts();
        QFont regular10, bold10, regular12;
        QFontMetricsF regular10Metrics, bold10Metrics, regular12Metrics;
    } m_fonts;

    int m_active = 0;
    int m_selected = -1;
    int m_offset = -8;
    int m_rows = 0;
    QRect m_tab;
    QRect m_border;
    QImage m_tabImage;
    bool m_showSketch = false;
    QImage m_sketchFrame;
    QPoint m_sketchPos;
    QImage m_tileView;
    struct Composed_Tile {
        QString look;
        QImage picture;
    };
    QHash<int, Composed_Tile> m_composed; // of the active lounge, by table index

    bool m_dragging = false;
    QPoint m_press;
    int m_originX = 0;
    int m_lastX = 0;
    qint64 m_pressTime = 0;
    int m_dirX = 0;
    int m_dirY = 0;
    QPoint m_sketchGlide;
    int m_tileSpeed = 0;
    TouchGlide m_glide;
};
