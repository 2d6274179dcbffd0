// TRxSlider on a QSlider whose keys and clicks follow the slider's own stepping rule; TRxSpinEdit on a
// QLineEdit with two arrow buttons inside its right edge; TRxLabel on a QLabel that paints a shadow.
#include "vcl/RxCtrls.h"

#include "vcl/qt/Accessible.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QAccessible>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vcl {

// --- TRxSlider -------------------------------------------------------------------------------------

class TRxSlider::Widget_ : public accessible::FigureSlider {
  public:
    explicit Widget_(TRxSlider* owner) : m_owner(owner)
    {
        // Single shot, because repeatStep decides after each step whether another one is due.
        m_repeat.setSingleShot(true);
        QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { repeatStep(); });
    }

  protected:
    // The keys go through the owner's user methods, not QSlider's own stepping, so they land on
    // multiples of the increment and reach OnChange through valueChanged.
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            m_owner->userStep(-1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            m_owner->userStep(+1);
            break;
        case Qt::Key_PageDown:
            m_owner->userPage(-1);
            break;
        case Qt::Key_PageUp:
            m_owner->userPage(+1);
            break;
        case Qt::Key_Home:
            // Home and End go to the exact ends of the range, even where these are no multiple of
            // the increment.
            m_owner->userSet(minimum());
            break;
        case Qt::Key_End:
            m_owner->userSet(maximum());
            break;
        default:
            // No other key moves this slider (QSlider's own would step by its page or single step).
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->accept();
            return;
        }
        const QPoint pos = e->position().toPoint();
        const QRect thumb = handleRect();
        if (thumb.contains(pos)) {
            QSlider::mousePressEvent(e); // dragging: every whole position
            return;
        }
        e->accept();
        m_pressPos = pos;
        // A press beside the thumb steps once toward the pointer instead of jumping there. The
        // non-zero direction also tells the move and release handlers that QSlider never saw this
        // press.
        m_direction = pos.x() < thumb.center().x() ? -1 : +1;
        m_owner->userStep(m_direction);
        // The first repeat waits 400 ms, so a short click makes one step; later ones follow every
        // 60 ms.
        m_repeat.start(400);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // During such a press a move only records where the pointer is, for repeatStep to read.
        // The direction is tested too, since the timer may already have stopped while the button
        // is still down.
        if (m_repeat.isActive() || m_direction != 0) {
            m_pressPos = e->position().toPoint();
            e->accept();
            return;
        }
        QSlider::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_direction != 0) {
            m_repeat.stop();
            m_direction = 0;
            e->accept();
            return;
        }
        QSlider::mouseReleaseEvent(e);
    }

    // An ignored wheel event goes on to the parent, so scrolling over the slider does not change
    // its value.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }

    // The style's own mark of the focus on a slider is faint; a frame in the highlight colour round
    // the whole control shows at a glance which slider the arrow keys move.
    void paintEvent(QPaintEvent* e) override
    {
        QSlider::paintEvent(e);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the whole frame
        // inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QSlider::resizeEvent(e);
        // The spacing of the ticks depends on the width.
        m_owner->updateTicks();
    }

  private:
    // Asked of the style each time, since the thumb's place changes with the value, range and
    // size.
    QRect handleRect() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    }

    // While the button is held, the thumb keeps stepping toward the pointer until it is under it.
    void repeatStep()
    {
        if (m_direction == 0)
            return;
        const QRect thumb = handleRect();
        // The thumb's near edge decides, not its centre: going left, it has arrived once the
        // pointer is at or right of its left edge.
        const bool reached = m_direction < 0 ? m_pressPos.x() >= thumb.left() : m_pressPos.x() <= thumb.right();
        if (reached)
            return;
        const int before = value();
        m_owner->userStep(m_direction);
        // A step that changed nothing means the end of the range, so the timer is not started
        // again.
        if (value() != before)
            m_repeat.start(60);
    }

    TRxSlider* m_owner;
    QTimer m_repeat;
    QPoint m_pressPos;
    // -1 or +1 while a press beside the thumb is held, 0 otherwise.
    int m_direction = 0;
};

// The comma runs install() before the widget is made. Widget_ may only store the pointer here, as
// the members of TRxSlider are not yet constructed.
TRxSlider::TRxSlider(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new Widget_(this)))
{
    // Range and value are set before valueChanged is connected, so construction reports no change.
    slider()->setRange(0, 10);
    slider()->setValue(0);
    slider()->setTracking(true);
    slider()->setFocusPolicy(Qt::StrongFocus);
    slider()->setTickPosition(QSlider::TicksBelow);
    slider()->setSingleStep(m_increment);
    slider()->setPageStep(m_increment);
    // The user's moves arrive here; the program's own changes are quiet and report themselves.
    QObject::connect(slider(), &QSlider::valueChanged, Context(), [this] {
        if (!m_quiet && OnChange)
            Application->Guard([this] { OnChange(this); });
    });
    updateTicks();
}

TRxSlider::Widget_* TRxSlider::slider() const
{
    return static_cast<Widget_*>(Widget());
}

int TRxSlider::MinValue() const
{
    return Widget() ? slider()->minimum() : 0;
}
int TRxSlider::MaxValue() const
{
    return Widget() ? slider()->maximum() : 0;
}
int TRxSlider::Value() const
{
    return Widget() ? slider()->value() : 0;
}

// Runs a change made by the program with the slot silenced, then calls OnChange itself, once, if
// the value moved. This catches indirect moves too: with the value at 3, SetMinValue(5) makes Qt
// raise it to 5. The old m_quiet is put back rather than cleared, so nested calls stay quiet.
// OnChange runs without Guard, so its exceptions reach the caller.
template <class F> void TRxSlider::programChange(F&& change)
{
    if (!Widget())
        return;
    const int before = slider()->value();
    const bool was = std::exchange(m_quiet, true);
    change();
    m_quiet = was;
    updateTicks();
    if (slider()->value() != before && OnChange)
        OnChange(this);
}

void TRxSlider::SetMinValue(int v)
{
    programChange([&] { slider()->setMinimum(v); });
}

void TRxSlider::SetMaxValue(int v)
{
    programChange([&] { slider()->setMaximum(v); });
}

void TRxSlider::SetValue(int v)
{
    programChange([&] { slider()->setValue(std::clamp(v, slider()->minimum(), slider()->maximum())); });
}

// A null label, or one without a widget, removes the figure.
void TRxSlider::SetFigure(TLabel* label, double unit, const std::string& unitName)
{
    if (!Widget())
        return;
    slider()->figureLabel = label && label->Widget() ? static_cast<QLabel*>(label->Widget()) : nullptr;
    slider()->unit = unit;
    m_unitName = unitName;
}

bool TRxSlider::HasFigure() const
{
    return Widget() && slider()->figureLabel;
}

// A unit name given to SetFigure wins; otherwise the unit is read from what follows the number in
// the label's text.
std::string TRxSlider::FigureUnit() const
{
    if (!m_unitName.empty() || !HasFigure())
        return m_unitName;
    // "6026 MB" -> "MB"; a bare number has none.
    const QString text = slider()->figureLabel->text();
    const auto match = QRegularExpression("^\\s*-?\\d+\\s*(.*?)\\s*$").match(text);
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

void TRxSlider::SetIncrement(int v)
{
    // Never below 1, because StepFrom's callers, PageSize and updateTicks count in this step and
    // the last two divide by it.
    m_increment = std::max(1, v);
    if (Widget()) {
        slider()->setSingleStep(m_increment);
        slider()->setPageStep(m_increment);
    }
    updateTicks();
}

// Rounds the value to a multiple of the increment, then moves by direction multiples. With
// increment 10, 37 rounds to 40 and a step up gives 50; the tie 25 rounds to 20 and gives 30.
// Direction 0 only rounds.
int TRxSlider::StepFrom(int value, int increment, int direction)
{
    increment = std::max(1, increment);
    // Nearest multiple, ties to the even one (floor division keeps negative positions right too).
    long long q = value / increment;
    long long r = value % increment;
    // C++ division truncates toward zero. For -7 and 10 it gives quotient 0, remainder -7; this
    // turns them into -1 and 3, so the rounding below works as for positive values.
    if (r < 0) {
        r += increment;
        --q;
    }
    if (2 * r > increment || (2 * r == increment && (q % 2 != 0)))
        ++q;
    // Computed in long long and clamped, as the step past the last multiple may not fit an int.
    const long long target = (q + direction) * static_cast<long long>(increment);
    return static_cast<int>(std::clamp<long long>(target, INT32_MIN, INT32_MAX));
}

void TRxSlider::userStep(int direction)
{
    userSet(StepFrom(Value(), m_increment, direction));
}

// A fifth of the range, cut down to whole steps but at least one. For 0 to 100 with increment 8:
// 100 / 5 = 20, 20 / 8 = 2 steps, so 16.
int TRxSlider::PageSize() const
{
    const long long range = static_cast<long long>(MaxValue()) - MinValue();
    const long long steps = std::max<long long>(1, range / 5 / m_increment);
    return static_cast<int>(std::min<long long>(steps * m_increment, INT32_MAX));
}

void TRxSlider::userPage(int direction)
{
    // Rounded first, so a page also ends on a multiple: from 37 with increment 10 and range 0 to
    // 100, 40 plus a page of 20 gives 60.
    const long long from = StepFrom(Value(), m_increment, 0);
    userSet(static_cast<int>(std::clamp<long long>(from + static_cast<long long>(direction) * PageSize(),
                                                   INT32_MIN, INT32_MAX)));
}

// Leaves m_quiet alone, so the valueChanged slot calls OnChange. Clamping may stop off the
// multiples: with a maximum of 95 and increment 10, a step up from 90 gives 95, and the next step
// down returns to 90.
void TRxSlider::userSet(int value)
{
    if (Widget())
        slider()->setValue(std::clamp(value, slider()->minimum(), slider()->maximum()));
}

void TRxSlider::updateTicks()
{
    if (!Widget())
        return;
    // Marks at multiples of the step, thinned out so they stay apart on a long range.
    const long long range = static_cast<long long>(slider()->maximum()) - slider()->minimum();
    const int usable = std::max(1, slider()->width() - 12);
    long long every = m_increment;
    // Rounds up to the fewest whole steps that keep marks about 5 pixels apart. Range 1000,
    // increment 10 and 100 usable pixels give (5000 + 1000 - 1) / 1000 = 5 steps, a mark every 50.
    // An empty range keeps the plain increment and avoids a useless division.
    if (range > 0)
        every = std::max<long long>(1, (range * 5 + static_cast<long long>(usable) * m_increment - 1) /
                                           (static_cast<long long>(usable) * m_increment)) *
                m_increment;
    slider()->setTickInterval(static_cast<int>(std::min<long long>(every, INT32_MAX)));
}

// --- TRxSpinEdit -----------------------------------------------------------------------------------

class TRxSpinEdit::Edit_ : public QLineEdit {
  public:
    explicit Edit_(TRxSpinEdit* owner) : m_owner(owner)
    {
        // Pasted text obeys the same rule as typed text (refused whole when it breaks it).
        setValidator(new QRegularExpressionValidator(QRegularExpression("[-+0-9]*"), this));
        m_up = makeButton(Qt::UpArrow, +1);
        m_down = makeButton(Qt::DownArrow, -1);
        // Keeps the text from running under the buttons.
        setTextMargins(0, 0, kButtonWidth, 0);
    }

    QToolButton* up() const { return m_up; }
    QToolButton* down() const { return m_down; }

  protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            // Up and Down step the number and are accepted here, so they reach neither QLineEdit
            // nor the parent.
            const double by = e->key() == Qt::Key_Up ? m_owner->m_increment : -m_owner->m_increment;
            Application->Guard([&] { m_owner->step(by); });
            e->accept();
            return;
        }
        const QString text = e->text();
        // Shortcuts such as copy and paste skip the character check and go to QLineEdit.
        const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && !text.isEmpty()) {
            for (QChar c : text) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    continue; // editing keys: backspace, delete, return...
                // isDigit also accepts digits of other scripts, which ParseWhole would refuse,
                // hence the ASCII limit. The validator alone would refuse a key silently; this
                // check adds the beep.
                if (!(c.isDigit() && c.unicode() < 0x80) && c != u'+' && c != u'-') {
                    QApplication::beep();
                    e->accept();
                    return;
                }
            }
        }
        QLineEdit::keyPressEvent(e);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QLineEdit::resizeEvent(e);
        const int frame = 2;
        const int h = height() - 2 * frame;
        const int x = width() - frame - kButtonWidth;
        m_up->setGeometry(x, frame, kButtonWidth, h / 2);
        // The lower button takes the odd pixel: of 21, the upper gets 10 and this one 11.
        m_down->setGeometry(x, frame + h / 2, kButtonWidth, h - h / 2);
    }

  private:
    static constexpr int kButtonWidth = 15;

    QToolButton* makeButton(Qt::ArrowType arrow, int direction)
    {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setFocusPolicy(Qt::NoFocus);
        // While the button is held, Qt repeats clicked, so each repeat makes one more step.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(80);
        b->setCursor(Qt::ArrowCursor);
        b->setAccessibleName(direction > 0 ? "Increase" : "Decrease");
        // The buttons hand the focus to the field, as pressing them does on the platform.
        QObject::connect(b, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
        QObject::connect(b, &QToolButton::clicked, this, [this, direction] {
            Application->Guard([&] { m_owner->step(direction * m_owner->m_increment); });
        });
        return b;
    }

    TRxSpinEdit* m_owner;
    QToolButton* m_up;
    QToolButton* m_down;
};

TRxSpinEdit::TRxSpinEdit(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new Edit_(this)))
{
    edit()->setProperty(accessible::kSpinField, true);
    describeRange();
    edit()->setFocusPolicy(Qt::StrongFocus);
    edit()->setText("0");
    WatchWidget(edit()->up());
    WatchWidget(edit()->down());
    // textEdited fires for the user's edits but not for setText, so SetText has to report its own
    // changes.
    QObject::connect(edit(), &QLineEdit::textEdited, Context(), [this] { textEditedByUser(); });
}

TRxSpinEdit::Edit_* TRxSpinEdit::edit() const
{
    return static_cast<Edit_*>(Widget());
}

// A new bound leaves the present text alone; it applies at the next SetValue or when the focus
// leaves the field.
void TRxSpinEdit::SetMinValue(double v)
{
    m_min = v;
    describeRange();
}

void TRxSpinEdit::SetMaxValue(double v)
{
    m_max = v;
    describeRange();
}

void TRxSpinEdit::SetIncrement(double v)
{
    m_increment = v;
    describeRange();
}

// What the field's accessible interface reads as its range and step.
void TRxSpinEdit::describeRange()
{
    if (!Widget())
        return;
    edit()->setProperty("vclMinimum", m_min);
    edit()->setProperty("vclMaximum", m_max);
    edit()->setProperty("vclStep", m_increment);
}

// A reader speaks the new number of the field with the focus (a step by Up or Down, a typed digit).
void TRxSpinEdit::valueChanged()
{
    if (!Widget())
        return;
    QAccessibleValueChangeEvent event(edit(), Value());
    QAccessible::updateAccessibility(&event);
}

// Accepts spaces around one optional sign and at least one digit: " -12 " gives -12, while "", "+"
// and "1-2" fail. On failure value is left untouched.
bool TRxSpinEdit::ParseWhole(const std::string& text, double& value)
{
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    std::string t = text.substr(b, e - b + 1);
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9')
            return false;
    value = std::strtod(t.c_str(), nullptr);
    return true;
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. For -2.5 the floor is -3, which is odd,
// so the result is -2.
double TRxSpinEdit::RoundHalfEven(double v)
{
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// The maximum is applied last, so it wins if the bounds cross. NaN fails both comparisons and
// passes through, which is why SetValue replaces it beforehand.
double TRxSpinEdit::clampValue(double v) const
{
    if (v < m_min)
        v = m_min;
    if (v > m_max)
        v = m_max;
    return v;
}

// Reads the text as it stands: unreadable text counts as the minimum, and a number still being
// typed may lie outside the range.
double TRxSpinEdit::Value() const
{
    double v = 0;
    return ParseWhole(Text(), v) ? v : m_min;
}

void TRxSpinEdit::SetValue(double v)
{
    // A damaged stored number (not a number at all) shows as the minimum rather than as nonsense.
    if (std::isnan(v))
        v = m_min;
    double n = RoundHalfEven(clampValue(v));
    if (n == 0)
        n = 0; // never "-0"
    // Format 'f' with no decimals never writes an exponent, so ParseWhole can read the text back.
    SetText(QString::number(n, 'f', 0).toStdString());
}

std::string TRxSpinEdit::Text() const
{
    return Widget() ? edit()->text().toStdString() : std::string();
}

void TRxSpinEdit::SetText(const std::string& text)
{
    if (!Widget())
        return;
    const QString t = QString::fromStdString(text);
    // Unchanged text ends here, so a handler that sets the same value again does not call itself
    // without end.
    if (edit()->text() == t)
        return;
    edit()->setText(t);
    valueChanged();
    if (OnChange)
        OnChange(this);
}

// SetValue clamps the sum: at 9 with a step of 3 and a maximum of 10, the field shows 10.
void TRxSpinEdit::step(double by)
{
    SetValue(Value() + by);
}

// No clamping while typing: with a minimum of 10, the "1" of "15" must be allowed to stand.
void TRxSpinEdit::textEditedByUser()
{
    valueChanged();
    if (OnChange)
        Application->Guard([this] { OnChange(this); });
}

bool TRxSpinEdit::WidgetEvent(QObject* watched, QEvent* event)
{
    if (watched == Widget() && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving for another control brings the number into range; the window losing the focus as a
        // whole (another program, a menu) is not leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            Application->Guard([this] {
                const double v = Value();
                if (clampValue(v) != v)
                    SetValue(v);
            });
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

// --- TRxLabel --------------------------------------------------------------------------------------

namespace {

// Draws the text twice itself instead of calling QLabel's painting. The fields are read at paint
// time, so whoever sets one must call update().
class ShadowLabel : public QLabel {
  public:
    QColor shadow = QColor(255, 255, 255);
    int size = 1;
    TShadowPosition pos = spLeftTop;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        const int s = size;
        QPoint text, shade;
        switch (pos) {
        case spLeftTop:
            text = {s, s}, shade = {0, 0};
            break;
        case spLeftBottom:
            text = {s, 0}, shade = {0, s};
            break;
        case spRightBottom:
            text = {0, 0}, shade = {s, s};
            break;
        case spRightTop:
            text = {0, s}, shade = {s, 0};
            break;
        }
        // Shrunk by the shadow's size, so that either shifted copy still fits: 50 by 20 with size
        // 2 leaves 48 by 18, which moved by (2, 2) ends at the widget's edge.
        const QRect r = rect().adjusted(0, 0, -s, -s);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        // The shadow goes first so that the text covers it; at size 0 it is left out.
        if (s > 0) {
            p.setPen(shadow);
            p.drawText(r.translated(shade), flags, this->text());
        }
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(r.translated(text), flags, this->text());
    }
};

} // namespace

TRxLabel::TRxLabel(TComponent* AOwner) : TLabel(AOwner, new ShadowLabel)
{
    // Matches ShadowLabel's initial size; SetShadowSize keeps the two equal.
    m_extent = 1;
    adjustSize();
}

void TRxLabel::SetShadowColor(TColor color)
{
    m_shadowColor = color;
    if (auto* l = static_cast<ShadowLabel*>(label())) {
        // Red is in the low byte: 0x804020 gives red 0x20, green 0x40 and blue 0x80.
        const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
        l->shadow = QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        l->update();
    }
}

void TRxLabel::SetShadowSize(int size)
{
    m_extent = std::max(0, size);
    if (auto* l = static_cast<ShadowLabel*>(label())) {
        l->size = m_extent;
        l->update();
    }
    adjustSize();
}

void TRxLabel::SetShadowPos(TShadowPosition pos)
{
    m_shadowPos = pos;
    if (auto* l = static_cast<ShadowLabel*>(label())) {
        // A repaint is enough, since all four positions need the same room.
        l->pos = pos;
        l->update();
    }
}

} // namespace vcl
