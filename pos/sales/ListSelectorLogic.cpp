/*
 * Keeps a drop-down's choice and works out its sizes and scrolling. Each path that changes the
 * selection also copies the option's key into the value, and reports a change for the caller to
 * act on. Arrow steps end in Take, which closes the list. The geometry functions share one row
 * pitch of h + 4, so drawing and hit-testing agree.
 */
#include "ListSelectorLogic.h"

#include <algorithm>
#include <cstdlib>

namespace ListSelectorLogic {

Change State::Set_Selected(const QString& key)
{
    m_selected = m_options.empty() ? -1 : 0;
    for (int i = 0; i < Count(); ++i)
        if (m_options[size_t(i)].Key == key) {
            m_selected = i;
            break;
        }
    m_value = m_selected >= 0 ? m_options[size_t(m_selected)].Key : QString();
    return Change::Value_Changed;
}

Change State::Take(int index)
{
    if (index < 0 || index >= Count())
        return Change::None;
    m_selected = index;
    m_value = m_options[size_t(index)].Key;
    m_open = false;
    return Change::Value_Changed;
}

Change State::Face_Released()
{
    Change change = Change::None;
    if (m_open && m_selected >= 0 && m_selected < Count()) {
        m_value = m_options[size_t(m_selected)].Key;
        change = Change::Value_Changed;
    }
    m_open = !m_open;
    return change;
}

Change State::Arrow(int step)
{
    // With nothing selected (-1) in an empty list, neither branch applies, so Take is not reached.
    int index = m_selected;
    if (step < 0 && m_selected > 0)
        index = m_selected - 1;
    else if (step > 0 && m_selected < Count() - 1)
        index = m_selected + 1;
    if (index == m_selected)
        return Change::None;
    return Take(index);
}

int Open_Rows(int maxRows, int count)
{
    // With a maximum of 5, 7 options give 5 rows, while 6 options give 7.
    return maxRows < count - 1 ? maxRows : count + 1;
}

int Control_Height(bool open, int maxRows, int count, int h)
{
    return open ? h * Open_Rows(maxRows, count) + 16 : h;
}

int Surface_Height(int count, int h)
{
    return count * (h + 4) + 16;
}

int Option_Top(int index, int h)
{
    return 4 + index * (h + 4);
}

int Option_At(int y, int count, int h)
{
    // Division truncates towards zero, so without this test y = -1 would hit option 0.
    if (y < 0)
        return -1;
    const int index = y / (h + 4);
    return index < count ? index : -1;
}

int Glide_Speed(int movedPixels, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // 30 pixels in 200 ms give 15, returned as 30.
    const int speed = int(double(movedPixels) / double(elapsedMs) * 100.0);
    return std::clamp(speed, -1000, 1000) * 2;
}

bool Glide_Step(int& speed, int& top, int surfaceHeight, int frameHeight)
{
    if (std::abs(speed) <= 1)
        return false;
    speed = int(speed / 1.1);
    if (top < 0 && top + surfaceHeight > frameHeight)
        top += speed;
    else if (top < 0)
        top = frameHeight - surfaceHeight;
    else
        top = 0;
    return std::abs(speed) > 1;
}

} // namespace ListSelectorLogic
