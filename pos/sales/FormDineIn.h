#pragma once

#include "FloorWindow.h"

// The dine-in window until the floor plan is built: the shared floor behaviour only.
class FormDineIn : public FloorWindow
{
    Q_OBJECT
public:
    explicit FormDineIn(TavloShell& shell, QWidget* parent = nullptr);
};
