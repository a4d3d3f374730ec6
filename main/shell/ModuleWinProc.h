#pragma once

class QAbstractSlider;
class QWidget;

// The main window's mouse wheel: the long editor pages of the program scroll with the wheel
// although their scroll bars are separate controls. An editor registers its scroll bar when
// a page of it is clicked; a wheel turn over the main window, unless over a control that
// scrolls by itself, moves that scroll bar by one small step. Used on the user-interface
// thread only.
namespace ModuleWinProc {

// One wheel turn: away from the user one small change back, towards the user (or a turn of
// 0) one forward. A step that would pass the bound is not made at all.
int Wheel_Step(int value, int smallChange, int minimum, int maximum, bool awayFromUser);

// Makes the scroll bar the wheel target (nullptr clears it). It stays the target until
// another is registered, also while its page is hidden; a deleted one is forgotten.
void Set_Wheel_Scroll_Target(QAbstractSlider* scrollBar);
QAbstractSlider* Wheel_Scroll_Target();

// Clears the target and starts watching the main window's wheel and context-menu events.
void Hook_Main_Window(QWidget* mainWindow);
// Stops watching.
void Unhook_Main_Window(QWidget* mainWindow);

} // namespace ModuleWinProc
