#pragma once

#include "TableOperations.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QList>
#include <QWidget>
#include <array>

class Database;
class UCWButton;

// The table picker of the operations window: the lounges on the left and a strip of the
// chosen lounge's table cards, free ones or those with a bill, never the source table. Reads
// TABLEDEFS itself. UI thread; database failures pass to the caller (DbError).
class UCOpTableSelector : public QWidget
{
    Q_OBJECT
public:
    UCOpTableSelector(Database& db, const QString& iconFolder, QWidget* parent = nullptr);

    // Mode 1: free tables; 2: tables with a bill. Loads the lounges with `lounge` active and
    // presses its button.
    void Click_Lounge(const QString& lounge, const QString& source, int mode);
    void LoadLounges(const QString& lounge);
    void LoadTables(const QString& lounge);
    void ClearSelections();
    // Code of the selected table, "-1" without one.
    QString SelectedTable() const;

    const QList<TableOperations::Picker_Entry>& tables() const { return m_tables; }
    const QList<TableOperations::Picker_Entry>& lounges() const { return m_lounges; }
    int activeLounge() const { return m_active; }
    int rows() const { return m_rows; }
    int stripLeft() const { return m_left; }
    bool gliding() const { return m_glide.Running(); }
    UCWButton* loungeButton(int i) const { return m_buttons[size_t(i)]; }
    UCWButton* selectButton() const { return m_select; }
    // Where card i stands in the picker's coordinates.
    QRect cardRect(int index) const;

signals:
    void TableClicked(const QString& code, const QString& description);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void loungePressed(int index);
    int stripWidth() const;

    Database& m_db;
    std::array<UCWButton*, 8> m_buttons{};
    UCWButton* m_select;
    TouchPicture m_red, m_green;
    QList<TableOperations::Picker_Entry> m_lounges;
    QList<TableOperations::Picker_Entry> m_tables;
    QString m_source;
    int m_mode = 1;
    int m_active = -1;
    int m_selected = -1;
    int m_rows = 1;
    int m_left = 0; // the strip's offset inside the limiter
    QRect m_limiter;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_leftAtPress = 0;
    qint64 m_pressTime = 0;
    int m_speed = 0;
    qint64 m_glideStart = 0;
    TouchGlide m_glide;
};
