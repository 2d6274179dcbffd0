// The control base in the native backend, as far as the tray monitor needs it: the component tree,
// bounds, flags and fonts of controls that are never drawn (its one form stays hidden). The Manager's
// native controls come with it.
#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/win32/NativeTypes.h"

#include <algorithm>

namespace vcl {

// Windows has the fonts by their own names.
std::string qtFontFamily(const std::string& windowsName) { return windowsName; }

// The control takes ownership of the widget, which may be null: the destructor deletes it.
TControl::TControl(TComponent* AOwner, native::Widget* widget) : TComponent(AOwner), m_widget(widget) {}

TControl::~TControl()
{
    // Leaves the parent first, while the widget still exists.
    if (m_parent)
        m_parent->removeControl(this);
    delete static_cast<native::Widget*>(m_widget);
}

native::Widget* TControl::Widget() const { return m_widget; }

// The widget doubles as the context object, so it is null when there is no widget.
native::Object* TControl::Context() const { return m_widget; }

void TControl::SetName(const std::string& name) { Name = name; }

void TControl::SetParent(TWinControl* parent)
{
    // Setting the same parent again changes nothing, so the control is not inserted twice.
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->removeControl(this);
    // Must be set before PlaceControl, which goes through UpdateAlign and reads the size from
    // m_parent. A null parent just detaches the control, and its bounds stay as they were.
    m_parent = parent;
    if (parent) {
        parent->insertControl(this);
        parent->PlaceControl(this);
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    // A negative size becomes zero, so a width of -5 is stored as 0; left and top may be negative.
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

void TControl::SetAlign(TAlign align)
{
    m_align = align;
    UpdateAlign();
}

// Copies the parent's size as it is at the call: in a parent of 300 by 200 an alClient control
// gets 0, 0, 300, 200. Other alignments, or no parent, leave the bounds alone.
void TControl::UpdateAlign()
{
    if (m_align == alClient && m_parent)
        SetBounds(0, 0, m_parent->Width(), m_parent->Height());
}

void TControl::SetVisible(bool visible) { m_visible = visible; }

void TControl::SetEnabled(bool enabled) { m_enabled = enabled; }

void TControl::SetFont(const TFont& font)
{
    m_font = font;
    m_ownFont = true;
    ApplyFont();
}

void TControl::ApplyFont() {}

void TControl::SetCursor(TCursor) {}

std::string TControl::AccessibleName() const { return m_ownAccessibleName ? Name : std::string(); }

void TControl::SetAccessibleName(const std::string& name) { m_ownAccessibleName = !name.empty(); }

std::string TControl::AccessibleDescription() const { return {}; }

void TControl::SetAccessibleDescription(const std::string&) {}

void TControl::Announce(const std::string&) {}

bool TControl::WidgetEvent(native::Object*, native::Event*) { return false; }

void TControl::WatchWidget(native::Widget*) {}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    // Application is used just when a handler is set.
    if (OnMouseMove)
        Application->Guard([&] { OnMouseMove(this, shift, x, y); });
}

// ---------------------------------------------------------------------------------------------------

void TWinControl::PlaceControl(TControl* control) { control->UpdateAlign(); }

// Stores the number alone; siblings are not renumbered, so two controls can hold the same order.
void TWinControl::SetTabOrder(int order) { m_tabOrder = order; }

void TWinControl::SetTabStop(bool stop) { m_tabStop = stop; }

// Matches SetFocus, which does nothing here.
bool TWinControl::Focused() const { return false; }

void TWinControl::SetFocus() {}

void TWinControl::collectFocusChain(std::vector<native::Widget*>&) const {}

void TWinControl::ApplyTabOrder() {}

// Ends in TControl's answer, false: the event is not consumed.
bool TWinControl::WidgetEvent(native::Object* watched, native::Event* event)
{
    return TControl::WidgetEvent(watched, event);
}

// ---------------------------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner, native::Widget* widget) : TControl(AOwner, widget) {}

void TGraphicControl::SetTabStop(bool stop) { m_tabStop = stop; }

}  // namespace vcl
