/*
 * Builds the windows the intake asks for, fills them, and puts them on screen through the shared
 * helper shown. The intake gets them back as plain QObject pointers and passes those in again to
 * close a window or report a line event, so each use casts first.
 */
#include "CallWindows.h"

#include "CallWindowShow.h"
#include "ModuleWindowsUi.h"

CallWindows::CallWindows(ModuleCallManuplate::Intake& intake, FormNewCall::Host popupHost,
                         FormDefineNumber::Setup defineSetup, std::function<void()> buildCallList)
    : m_intake(intake), m_popupHost(std::move(popupHost)), m_defineSetup(std::move(defineSetup)),
      m_buildCallList(std::move(buildCallList))
{
}

namespace {

// In the middle of the main window, where the operator looks, not where the system puts it.
QWidget* shown(QWidget* form, bool activate)
{
    // Centring comes before showing, because Show may then move the window beside an open question
    // box, and that position has to win.
    ModuleWindows::Centre_On(form, ModuleWindows::Main_Window());
    CallWindowShow::Show(form, activate);
    return form;
}

} // namespace

QObject* CallWindows::Open_New_Call(int slot, const ModuleCallManuplate::Popup_Data& data)
{
    auto* form = new FormNewCall(m_intake, m_popupHost);
    // The form is filled before it is shown, since Show may take its size to find a place.
    form->Set_FormData(slot, data);
    return shown(form, false);
}

QObject* CallWindows::Open_Define_Number(int slot, long call, bool duplicated)
{
    auto* form = new FormDefineNumber(m_intake, m_defineSetup);
    form->Set_Parameter(call, slot, duplicated);
    return shown(form, true);
}

QObject* CallWindows::Open_Waiting_Call(int slot, const ModuleCallManuplate::Popup_Data& data)
{
    auto* form = new FormNewCall(m_intake, m_popupHost);
    form->Set_Waiting(slot, data);
    return shown(form, false);
}

void CallWindows::Close_Window(QObject* window)
{
    if (auto* widget = qobject_cast<QWidget*>(window))
        widget->close();
}

void CallWindows::Line_Event(QObject* window, const QString& event, long duration)
{
    // Windows of another type, such as the unknown-number window, ignore line events.
    if (auto* form = qobject_cast<FormNewCall*>(window))
        form->Set_LineEvent(event, duration);
}

void CallWindows::Build_CallList()
{
    if (m_buildCallList)
        m_buildCallList();
}
