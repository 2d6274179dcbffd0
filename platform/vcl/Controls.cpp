// The windowed control's list of children and their tab order, the same in every backend: the backends
// (qt/Controls.cpp, win32/Controls.cpp) place the children's widgets.
#include "vcl/Controls.h"

#include <algorithm>

namespace vcl {

TWinControl::TWinControl(TComponent* AOwner, native::Widget* widget) : TControl(AOwner, widget) {}

TWinControl::~TWinControl()
{
    // Children outlive their parent here only as components of the same owner; they must not call
    // back into this control when they go.
    for (TControl* c : m_controls)
        c->m_parent = nullptr;
}

void TWinControl::insertControl(TControl* control)
{
    m_controls.push_back(control);
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win && win->m_tabOrder < 0) {
        // The next free place, as the designer gives a new control.
        int next = 0;
        for (TControl* c : m_controls)
            if (auto* w = dynamic_cast<TWinControl*>(c); w && w != win)
                next = std::max(next, w->m_tabOrder + 1);
        win->m_tabOrder = next;
    }
}

void TWinControl::removeControl(TControl* control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    ControlRemoved(control);
}

}  // namespace vcl
