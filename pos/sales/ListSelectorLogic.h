#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// The point of sale's touch drop-down (UCListSelector) as plain state and functions: options,
// selection, keys, the open size and the list's glide. Pure; any thread. Not the main
// program's drop-down, which takes its value without an event and has no touch list.
namespace ListSelectorLogic {

constexpr int kRowHeight = 40;
constexpr int kDefaultMaxRows = 5;

struct Option {
    QString Key;
    QString Caption;
};

// What happened to the choice.
enum class Change { None, Value_Changed };

class State
{
public:
    const std::vector<Option>& Options() const { return m_options; }
    int Count() const { return int(m_options.size()); }
    int Selected() const { return m_selected; }
    QString Value() const { return m_value; }
    bool Open() const { return m_open; }
    int Max_Rows() const { return m_maxRows; }

    void Add_Option(const QString& key, const QString& caption) { m_options.push_back({key, caption}); }
    void Set_Max_Rows(int rows) { m_maxRows = rows; }
    void Set_Open(bool open) { m_open = open; }
    // The first option with that key, or the first option when none has it; Value is "" for a
    // list without options. Always a change (the event is raised even for the same key).
    Change Set_Selected(const QString& key);
    // A tap on option `index` of the open list: takes it and closes. None for a bad index.
    Change Take(int index);
    // The face released: an open list with a valid highlighted option takes it; then the list
    // opens or closes.
    Change Face_Released();
    // Up (-1) or Down (+1): the previous or next option (Down from none: the first); the list
    // closes. None at either end.
    Change Arrow(int step);

private:
    std::vector<Option> m_options;
    int m_selected = -1;
    QString m_value;
    bool m_open = false;
    int m_maxRows = kDefaultMaxRows;
};

// ---- Geometry (pixels; h is the row height) -----------------------------------------------

// Rows of the open control: the maximum when it is less than count − 1, else count + 1.
int Open_Rows(int maxRows, int count);
// The control's height: h closed; h × rows + 16 open.
int Control_Height(bool open, int maxRows, int count, int h = kRowHeight);
// The list surface: count × (h + 4) + 16 high; option i at y = 4 + i × (h + 4).
int Surface_Height(int count, int h = kRowHeight);
int Option_Top(int index, int h = kRowHeight);
// The option under y on the surface, or −1.
int Option_At(int y, int count, int h = kRowHeight);

// ---- Glide ----------------------------------------------------------------------------------

constexpr qint64 kGlideLimitMs = 1000;

// A release's starting speed: whole part of moved / elapsed ms × 100, limited to ±1000 and
// doubled; 0 when no time has passed.
int Glide_Speed(int movedPixels, qint64 elapsedMs);
// One step: speed = whole part of speed / 1.1; a surface beyond both edges of the frame moves
// by it, one whose bottom has come into the frame is laid on the frame's bottom, one whose top
// has come down into it goes back to 0. Returns whether another step follows (|speed| > 1).
bool Glide_Step(int& speed, int& top, int surfaceHeight, int frameHeight);

} // namespace ListSelectorLogic
