// The control base: geometry, visibility, fonts, mouse moves and the tab order on Qt widgets.
#include "vcl/Controls.h"

#include "vcl/Forms.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vcl {

// The match ignores case: "MS Sans Serif" and "ms sans serif" both give "Liberation Sans". A name
// that is not in the list comes back in its own spelling, so Qt's font matching deals with it.
std::string qtFontFamily(const std::string& windowsName)
{
    std::string folded;
    // std::tolower is undefined for negative values, which a plain char holds for non-ASCII bytes
    // where char is signed; hence the cast to unsigned char first.
    for (char c : windowsName)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Chosen by average character width at the sizes the forms use, so captions fit where they were
    // laid out.
    if (folded == "ms sans serif")
        return "Liberation Sans";
    if (folded == "ms serif")
        return "Liberation Serif";
    if (folded == "verdana")
        return "DejaVu Sans";
    return windowsName;
}

// Hands the widget's events to its control before the widget sees them.
class TControl::EventBridge : public QObject {
  public:
    explicit EventBridge(TControl* control, QObject* parent) : QObject(parent), m_control(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return m_control->WidgetEvent(watched, event); }

  private:
    // Not owned. The control's destructor deletes the bridge, so the pointer does not outlive the
    // control.
    TControl* m_control;
};

// `widget` must not be null, as it is used here without a check. The control deletes it in its
// destructor.
TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), m_widget(widget)
{
    m_bridge = new EventBridge(this, widget);
    widget->installEventFilter(m_bridge);
    // Every control reports pointer movement, and movement over a control stays with it: the control
    // beneath (a page, a group box) learns nothing of it, as with the platform's own windows.
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_NoMousePropagation);
    // A control that is not given bounds keeps the size its widget was made with, since
    // PlaceControl applies these fields when the control gets a parent.
    m_width = widget->width();
    m_height = widget->height();
}

TControl::~TControl()
{
    if (m_parent)
        m_parent->removeControl(this);
    // The bridge goes first: it is the context of every signal connection, so no handler runs while
    // the widget is torn down.
    delete m_bridge;
    delete m_widget;
}

QWidget* TControl::Widget() const { return m_widget; }

QObject* TControl::Context() const { return m_bridge; }

void TControl::SetName(const std::string& name)
{
    Name = name;
    if (m_widget)
        m_widget->setObjectName(QString::fromStdString(name));
}

// The order matters: the control leaves the old parent first, and m_parent is set before
// PlaceControl runs, because PlaceControl calls UpdateAlign, which reads m_parent. Setting the
// same parent again does nothing, so the stacking stays as it is.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->removeControl(this);
    m_parent = parent;
    if (!parent) {
        // Qt hides a widget whose parent changes. m_visible is left alone, so PlaceControl can
        // show the control again under its next parent.
        if (m_widget)
            m_widget->setParent(nullptr);
        return;
    }
    parent->insertControl(this);
    if (m_widget)
        parent->PlaceControl(this);
}

// The bounds are stored even without a widget, and negative sizes become 0: a width of -5 is kept
// as 0.
void TControl::SetBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    if (m_widget)
        m_widget->setGeometry(m_left, m_top, m_width, m_height);
}

void TControl::SetAlign(TAlign align)
{
    m_align = align;
    UpdateAlign();
}

// Runs when the alignment is set, when the control is placed and when the parent's client widget
// is resized. It overwrites the stored bounds, so a control that later gives up alClient stays at
// the size it last filled.
void TControl::UpdateAlign()
{
    if (m_align != alClient || !m_parent || !m_parent->ClientWidget())
        return;
    const QWidget* client = m_parent->ClientWidget();
    SetBounds(0, 0, client->width(), client->height());
}

void TControl::SetVisible(bool visible)
{
    m_visible = visible;
    // A widget shown without a parent would open as a window of its own, so showing waits for
    // PlaceControl; hiding takes effect at once.
    if (m_widget && (m_parent || !visible))
        m_widget->setVisible(visible);
}

void TControl::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void TControl::SetFont(const TFont& font)
{
    m_font = font;
    m_ownFont = true;
    ApplyFont();
}

void TControl::ApplyFont()
{
    // Until SetFont has been called, the widget keeps the font it has from Qt.
    if (!m_widget || !m_ownFont)
        return;
    QFont f(QString::fromStdString(qtFontFamily(m_font.Name)));
    // The height may be negative, and Qt wants a pixel size above zero: -11 gives 11 pixels, 0
    // gives 1.
    f.setPixelSize(std::max(1, std::abs(m_font.Height())));
    f.setBold(m_font.Style.count(fsBold) > 0);
    f.setItalic(m_font.Style.count(fsItalic) > 0);
    f.setUnderline(m_font.Style.count(fsUnderline) > 0);
    m_widget->setFont(f);
    if (m_font.Color != clWindowText) {
        QPalette p = m_widget->palette();
        const auto rgb = static_cast<std::uint32_t>(ColorToRGB(m_font.Color));
        // Red is in the lowest byte and blue in the third: 0x0000FF is pure red, 0xFF0000 pure
        // blue.
        const QColor c(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        // Labels, edit fields and buttons draw their text with different palette roles, so the
        // three are set together.
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        p.setColor(QPalette::ButtonText, c);
        m_widget->setPalette(p);
    }
}

std::string TControl::AccessibleName() const
{
    return m_widget ? m_widget->accessibleName().toStdString() : std::string();
}

void TControl::SetAccessibleName(const std::string& name)
{
    m_ownAccessibleName = !name.empty();
    if (m_widget)
        m_widget->setAccessibleName(QString::fromStdString(name));
}

std::string TControl::AccessibleDescription() const
{
    return m_widget ? m_widget->accessibleDescription().toStdString() : std::string();
}

void TControl::SetAccessibleDescription(const std::string& description)
{
    if (m_widget)
        m_widget->setAccessibleDescription(QString::fromStdString(description));
}

void TControl::SetCursor(TCursor cursor)
{
    if (!m_widget)
        return;
    if (cursor == crHandPoint)
        m_widget->setCursor(Qt::PointingHandCursor);
    else
        m_widget->unsetCursor();
}

// For a widget inside the control's own, such as the tab bar of a page control. Its events reach
// the same WidgetEvent, where `watched` tells them apart.
void TControl::WatchWidget(QWidget* inner)
{
    inner->installEventFilter(m_bridge);
    inner->setMouseTracking(true);
    inner->setAttribute(Qt::WA_NoMousePropagation);
}

bool TControl::WidgetEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && m_widget) {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint pos = me->position().toPoint();
        // Handlers get coordinates relative to the control's own widget: a pointer at (3, 4) in an
        // inner widget that lies at (10, 20) is reported as (13, 24).
        if (watched != m_widget && watched->isWidgetType())
            pos = static_cast<QWidget*>(watched)->mapTo(m_widget, pos);
        TShiftState shift = 0;
        if (me->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (me->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (me->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        if (me->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (me->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (me->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        MouseMove(shift, pos.x(), pos.y());
    }
    // False lets the widget handle the event as usual; the control just looks on.
    return false;
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        Application->Guard([&] { OnMouseMove(this, shift, x, y); });
}

// ---------------------------------------------------------------------------------------------------

void TWinControl::PlaceControl(TControl* control)
{
    QWidget* w = control->Widget();
    // The parent is set before the geometry, which is relative to it. UpdateAlign follows, so that
    // alClient wins over the stored bounds.
    w->setParent(ClientWidget());
    w->setGeometry(control->m_left, control->m_top, control->m_width, control->m_height);
    control->UpdateAlign();
    // A widget taken onto a new parent is hidden by Qt; the control keeps its own flag.
    if (control->m_visible)
        w->show();
    // Graphic controls lie beneath windowed ones whatever the order they were made in, and among
    // themselves in the order they were made, the later one on top (where two labels overlap, the
    // pointer over the later one finds it).
    if (dynamic_cast<TGraphicControl*>(control)) {
        // A newly parented widget lies on top of its siblings, so a graphic control has to be
        // moved down. With label A, edit B and label C added in that order, C goes directly under
        // B and so stays above A.
        QWidget* lowestWindowed = nullptr;
        for (TControl* c : m_controls)
            if (c != control && dynamic_cast<TWinControl*>(c) && c->Widget() &&
                c->Widget()->parentWidget() == w->parentWidget()) {
                lowestWindowed = c->Widget();
                break;
            }
        if (lowestWindowed)
            w->stackUnder(lowestWindowed);
    }
}

void TWinControl::SetTabOrder(int order)
{
    // Takes effect at the next ApplyTabOrder.
    m_tabOrder = order;
}

void TWinControl::SetTabStop(bool stop)
{
    m_tabStop = stop;
    if (QWidget* w = FocusWidget()) {
        // This replaces whatever policy was set, NoFocus included, so a control that must refuse
        // the focus sets NoFocus afterwards, as TTabSheet does. Turning the stop on raises
        // ClickFocus alone and leaves other policies as they are.
        if (!stop)
            w->setFocusPolicy(Qt::ClickFocus);
        else if (w->focusPolicy() == Qt::ClickFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }
}

bool TWinControl::Focused() const
{
    QWidget* w = FocusWidget();
    return w && w->hasFocus();
}

void TWinControl::SetFocus()
{
    if (QWidget* w = FocusWidget())
        w->setFocus(Qt::OtherFocusReason);
}

// Appends the tab stops beneath this control depth first: children by tab order, each followed by
// its own descendants and then by the graphic stops that belong after it. Children with equal tab
// order keep their order in m_controls.
void TWinControl::collectFocusChain(std::vector<QWidget*>& chain) const
{
    std::vector<TWinControl*> children;
    std::vector<TGraphicControl*> stops;
    for (TControl* c : m_controls) {
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
        else if (auto* g = dynamic_cast<TGraphicControl*>(c); g && g->TabStop() && g->Widget())
            stops.push_back(g);
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->m_tabOrder < b->m_tabOrder; });
    // Reading order: by row, then from the left.
    const auto before = [](const TControl* a, const TControl* b) {
        // Rows are compared by exact Top: a control at Top 10, Left 200 comes before one at Top
        // 12, Left 5.
        return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
    };
    std::stable_sort(stops.begin(), stops.end(), before);
    // A graphic tab stop follows the windowed control that stands last before it in reading order (the
    // browse button after its field); one with none before it comes first.
    const auto follows = [&](const TGraphicControl* g) -> const TWinControl* {
        // With fields at Top 40 and Top 70, both at Left 10, a button at Top 40, Left 200 follows
        // the first field. Position decides here, not tab order, and children that are no tab
        // stops themselves count too.
        const TWinControl* last = nullptr;
        for (const TWinControl* w : children)
            if (before(w, g) && (!last || before(last, w)))
                last = w;
        return last;
    };
    const auto addStopsAfter = [&](const TWinControl* w) {
        for (TGraphicControl* g : stops)
            if (follows(g) == w && g->Widget()->focusPolicy() != Qt::NoFocus)
                chain.push_back(g->Widget());
    };
    addStopsAfter(nullptr);
    for (TWinControl* child : children) {
        QWidget* focus = child->FocusWidget();
        if (focus && child->m_tabStop && focus->focusPolicy() != Qt::NoFocus)
            chain.push_back(focus);
        // Descendants are visited even if the child itself is no tab stop, so controls on a page
        // or in a group stay reachable.
        child->collectFocusChain(chain);
        addStopsAfter(child);
    }
}

void TWinControl::ApplyTabOrder()
{
    std::vector<QWidget*> chain;
    collectFocusChain(chain);
    // Qt places the second widget right after the first, so the pairs must run from front to back:
    // A, B, C gives (A, B), then (B, C). Starting at 1 makes an empty chain or a single widget do
    // nothing.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool TWinControl::WidgetEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == FocusWidget() && OnEnter)
        Application->Guard([this] { OnEnter(this); });
    // Qt sends the resize event after the geometry has changed, so UpdateAlign reads the new size.
    if (event->type() == QEvent::Resize && watched == ClientWidget())
        for (TControl* c : m_controls)
            c->UpdateAlign();
    return TControl::WidgetEvent(watched, event);
}

// ---------------------------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
}

void TGraphicControl::SetTabStop(bool stop)
{
    m_tabStop = stop;
    // collectFocusChain checks both the flag and this policy, so the two are set together.
    if (Widget())
        Widget()->setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace vcl
