// The framework's control base: a control is a component with a widget, a place in its
// parent, a name (the widget's object name, so tests and tools find it), a tab order and mouse-move
// events. Windowed controls (TWinControl) hold other controls.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Native.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TWinControl;

// Mouse buttons and modifier keys held during a mouse event.
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;

// The mouse buttons, in the platform's order.
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlign { alNone, alClient };
enum TCursor { crDefault, crHandPoint };

// The installed font that stands in for a Windows font name: "MS Sans Serif" is drawn with Liberation
// Sans, "MS Serif" with Liberation Serif, "Verdana" with DejaVu Sans; other names are passed through.
std::string qtFontFamily(const std::string& windowsName);

class TControl : public TComponent {
  public:
    ~TControl() override;

    // The widget this control draws with (its object name is the control's Name).
    native::Widget* Widget() const;

    void SetName(const std::string& name);

    TWinControl* Parent() const { return m_parent; }
    // Places the control on `parent` (nullptr takes it off); it keeps its bounds and visibility.
    void SetParent(TWinControl* parent);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }

    TAlign Align() const { return m_align; }
    // alClient: the control fills its parent and follows its size.
    void SetAlign(TAlign align);

    // The control's own flags, whatever its parent's state.
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    const TFont& Font() const { return m_font; }
    // Sets this control's font; controls that never get one of their own take their parent's.
    void SetFont(const TFont& font);
    void SetCursor(TCursor cursor);

    // Pointer movement over the control, in its own coordinates. Movement over a control never reaches
    // the control beneath it, whether or not this handler is set.
    TMouseMoveEvent OnMouseMove;

    // What assistive technology (a screen reader) announces for the control. A name set here wins
    // over the one a label gives (see nameControlsByLabels); an empty name gives that back to labels.
    std::string AccessibleName() const;
    void SetAccessibleName(const std::string& name);
    bool HasOwnAccessibleName() const { return m_ownAccessibleName; }
    std::string AccessibleDescription() const;
    void SetAccessibleDescription(const std::string& description);
    // Tells a screen reader `text` as a notice from the control's window (the outcome of a command,
    // a value that changed out of the focus's sight), without moving the focus.
    void Announce(const std::string& text);

  protected:
    // `widget` becomes the control's; it is freed with the control (or with its parent widget).
    TControl(TComponent* AOwner, native::Widget* widget);

    // Called for every event of the control's widget (and of the inner widgets handed to
    // WatchWidget) before the widget sees it; true swallows the event.
    virtual bool WidgetEvent(native::Object* watched, native::Event* event);
    // Routes the events of an inner widget (the edit of a spin edit) through WidgetEvent as well.
    void WatchWidget(native::Widget* inner);
    void MouseMove(TShiftState shift, int x, int y);
    // Re-applies alClient after the parent changed size.
    void UpdateAlign();

    // The control's text and children draw in the font set here, or else the parent's.
    void ApplyFont();

    // The context object for the control's signal connections: they end before the widget goes.
    native::Object* Context() const;

  private:
    friend class TWinControl;
    class EventBridge;

    native::Tracked<native::Widget> m_widget;
    native::Tracked<native::Object> m_bridge; // a child of the widget: gone with it
    TWinControl* m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TAlign m_align = alNone;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_ownFont = false;
    bool m_ownAccessibleName = false;
    TFont m_font;
};

// A control that holds others and can take the keyboard focus.
class TWinControl : public TControl {
  public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(index); }

    // The place among its parent's focusable controls that Tab visits in turn (from 0).
    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool stop);

    bool Focused() const;
    void SetFocus();

    // The control has just received the keyboard focus (by Tab, a click or the program).
    TNotifyEvent OnEnter;

    // Chains the keyboard focus through this control's children (and theirs, depth first) in their
    // tab order. The form does this once its controls are made.
    void ApplyTabOrder();

  protected:
    TWinControl(TComponent* AOwner, native::Widget* widget);
    // The widget that children are placed on.
    virtual native::Widget* ClientWidget() const { return Widget(); }
    bool WidgetEvent(native::Object* watched, native::Event* event) override;
    // The widget that takes the focus for this control (the widget itself by default).
    virtual native::Widget* FocusWidget() const { return Widget(); }
    // Puts a new child's widget onto this control's client widget at the child's bounds; a page
    // control takes its sheets as pages instead.
    virtual void PlaceControl(TControl* control);
    // A child is leaving (taken off, or freed).
    virtual void ControlRemoved(TControl*) {}

  private:
    friend class TControl;
    void insertControl(TControl* control);
    void removeControl(TControl* control);
    void collectFocusChain(std::vector<native::Widget*>& chain) const;

    std::vector<TControl*> m_controls;
    int m_tabOrder = -1;
    bool m_tabStop = true;
};

// A control without a window of its own (a label, an image): it lies beneath every windowed control
// of its parent and takes no focus, unless it is made a tab stop (a link, a small button), which Tab
// then visits after the windowed control that stands before it in reading order.
class TGraphicControl : public TControl {
  public:
    bool TabStop() const { return m_tabStop; }
    virtual void SetTabStop(bool stop);

  protected:
    TGraphicControl(TComponent* AOwner, native::Widget* widget);

  private:
    bool m_tabStop = false;
};

} // namespace vcl
