// Standard controls on QLabel, QGroupBox, QPushButton, QCheckBox, QComboBox and QLineEdit.
#include "vcl/StdCtrls.h"

#include "vcl/qt/Accessible.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/RxCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// A line edit that, read-only and without the focus, draws a text too long for it cut in the middle:
// a path's start and its file name matter more than the folders between them.
class ElidingLineEdit : public QLineEdit {
  public:
    QString displayed() const
    {
        if (!isReadOnly() || hasFocus())
            return text();
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, textArea().width());
    }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString shown = displayed();
        if (shown == text()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionFrame option;
        initStyleOption(&option);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

  private:
    // Where QLineEdit puts its text: inside the frame, less its own two-pixel margin on each side.
    QRect textArea() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
    }
};

// A push button that remembers where the focus came from: a button that disables itself when pressed
// (Apply) hands the focus back there instead of to whatever follows it.
class PushButton : public QPushButton {
  public:
    PushButton()
    {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now == this && old && old != this && old->window() == window())
                cameFrom = old;
        });
    }
    QPointer<QWidget> cameFrom;
};

// Whether the Escape being pressed was pressed on an open list (or another popup). The list closes on
// it, and Qt then offers the same key press to the window's shortcuts, where Cancel would take it too.
// Set at the press, cleared at its release (or at a press of another time, should a release be lost).
class EscapeOnPopup : public QObject {
  public:
    static bool taken()
    {
        static QPointer<EscapeOnPopup> watch;
        if (!watch && qApp) {
            watch = new EscapeOnPopup(qApp);
            qApp->installEventFilter(watch);
        }
        return watch && watch->m_taken;
    }

  protected:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        const auto type = e->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape)
            return false;
        if (type == QEvent::KeyRelease) {
            m_taken = false;
        } else if (QApplication::activePopupWidget()) {
            m_taken = true;
            m_pressedAt = key->timestamp();
        } else if (key->timestamp() != m_pressedAt) {
            m_taken = false;
        }
        return false;
    }

  private:
    bool m_taken = false;
    quint64 m_pressedAt = 0;
};

// Escape closes an open list (or another popup) before it reaches the window's Cancel.
bool closeOpenPopup()
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return false;
    for (QWidget* w = popup; w; w = w->parentWidget())
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->hidePopup();
            return true;
        }
    popup->close();
    return true;
}

} // namespace

// --- TLabel ----------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, new QLabel) {}

TLabel::TLabel(TComponent* AOwner, QLabel* widget) : TGraphicControl(AOwner, widget)
{
    label()->setTextFormat(Qt::PlainText);
    label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label()->setWordWrap(false);
    accessible::markLabel(label());
    adjustSize();
}

TLabel::~TLabel() = default;

QLabel* TLabel::label() const
{
    return static_cast<QLabel*>(Widget());
}

void TLabel::SetCaption(const std::string& caption)
{
    const bool changed = caption != m_caption;
    m_caption = caption;
    if (!Widget())
        return;
    label()->setText(qs(caption));
    // A reader keeps what it last heard of a label on a page out of sight (a figure of the About page
    // while another page is up) and reads that when the page comes back: it hears of the change then.
    if (changed && !label()->isVisible() && label()->window()->isVisible() && label()->accessibleName().isEmpty())
        m_changedUnseen = true;
    adjustSize();
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustSize();
}

void TLabel::adjustSize()
{
    if (!m_autoSize || !Widget())
        return;
    const QFontMetrics fm(label()->font());
    SetBounds(Left(), Top(), fm.horizontalAdvance(qs(m_caption)) + m_extent, fm.height() + m_extent);
}

void TLabel::SetTabStop(bool stop)
{
    TGraphicControl::SetTabStop(stop);
    if (Widget())
        accessible::markLink(label(), stop);
}

void TLabel::SetReadWithAnother(bool readWithAnother)
{
    if (Widget())
        Widget()->setProperty(accessible::kReadWithAnother, readWithAnother);
}

bool TLabel::WidgetEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        adjustSize();
    if (watched == Widget() && event->type() == QEvent::Show && m_changedUnseen) {
        m_changedUnseen = false;
        accessible::nameChanged(label());
    }
    if (watched == Widget() && TabStop()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!m_highlighted) {
                m_unfocusedPalette = std::make_unique<QPalette>(label()->palette());
                QPalette p = *m_unfocusedPalette;
                p.setColor(QPalette::Window, p.color(QPalette::Active, QPalette::Highlight));
                p.setColor(QPalette::WindowText, p.color(QPalette::Active, QPalette::HighlightedText));
                label()->setAutoFillBackground(true);
                label()->setPalette(p);
                m_highlighted = true;
            }
            break;
        case QEvent::FocusOut:
            if (m_highlighted) {
                m_highlighted = false;
                label()->setAutoFillBackground(false);
                label()->setPalette(*m_unfocusedPalette);
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
            if (press && OnClick && Enabled()) {
                Application->Guard([&] { OnClick(this); });
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && OnClick && Enabled()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && Widget()->rect().contains(me->position().toPoint()))
            Application->Guard([&] { OnClick(this); });
    }
    return TGraphicControl::WidgetEvent(watched, event);
}

// --- Labels naming controls ----------------------------------------------------------------------

namespace {

// "Target Free RAM    :" names "Target Free RAM"; "% " is the unit "%".
std::string nameFromCaption(const std::string& caption)
{
    std::size_t end = caption.size();
    while (end > 0 && (caption[end - 1] == ' ' || caption[end - 1] == ':'))
        --end;
    std::size_t begin = 0;
    while (begin < end && caption[begin] == ' ')
        ++begin;
    return caption.substr(begin, end - begin);
}

bool sameRow(const TControl* a, const TControl* b)
{
    return a->Top() < b->Top() + b->Height() && b->Top() < a->Top() + a->Height();
}

// Where a label's text ends: a row title may reach beneath the fields of its row, its words do not.
int textRight(const TLabel* label)
{
    const QFontMetrics fm(label->Widget()->font());
    return label->Left() + std::min(label->Width(), fm.horizontalAdvance(qs(label->Caption())));
}

} // namespace

void nameControlsByLabels(TWinControl* parent)
{
    std::vector<TLabel*> labels;
    std::vector<TWinControl*> controls;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* label = dynamic_cast<TLabel*>(c);
            label && label->Widget() && !label->TabStop() && !nameFromCaption(label->Caption()).empty())
            labels.push_back(label);
        else if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Widget())
            controls.push_back(w);
    }
    // A label just after a control on its row (within a few pixels) is that control's unit.
    const auto unitOf = [&](const TWinControl* w) -> TLabel* {
        for (TLabel* l : labels)
            if (sameRow(l, w) && l->Left() >= w->Left() + w->Width() - 2 &&
                l->Left() <= w->Left() + w->Width() + 12)
                return l;
        return nullptr;
    };
    const auto isUnit = [&](const TLabel* l) {
        return std::any_of(controls.begin(), controls.end(), [&](const TWinControl* w) { return unitOf(w) == l; });
    };
    const auto focusable = [](TWinControl* w) {
        return w->TabStop() && w->Widget()->focusPolicy() != Qt::NoFocus;
    };

    for (TWinControl* w : controls) {
        nameControlsByLabels(w);
        // A bar takes no focus, but a screen reader's review of the window reads it.
        if (!focusable(w) && !dynamic_cast<TProgressBar*>(w))
            continue;
        TLabel* unit = unitOf(w);
        auto* slider = dynamic_cast<TRxSlider*>(w);
        if (slider && unit && !slider->HasFigure())
            slider->SetFigure(unit, 1);
        if (w->HasOwnAccessibleName())
            continue;

        // Left of it on its row, nothing between; else just above it, over its width.
        TLabel* title = nullptr;
        for (TLabel* l : labels) {
            if (isUnit(l) || !sameRow(l, w) || textRight(l) > w->Left() + 2)
                continue;
            const bool between = std::any_of(controls.begin(), controls.end(), [&](const TWinControl* c) {
                return c != w && sameRow(c, w) && c->Left() >= textRight(l) && c->Left() + c->Width() <= w->Left();
            });
            if (!between && (!title || textRight(l) > textRight(title)))
                title = l;
        }
        if (!title) {
            for (TLabel* l : labels) {
                const int gap = w->Top() - (l->Top() + l->Height());
                const bool over = l->Left() < w->Left() + w->Width() && textRight(l) > w->Left();
                if (isUnit(l) || gap < -2 || gap > 12 || !over)
                    continue;
                if (!title || l->Top() > title->Top() || (l->Top() == title->Top() && l->Left() < title->Left()))
                    title = l;
            }
        }
        if (!title)
            continue;
        static_cast<QLabel*>(title->Widget())->setBuddy(w->Widget());
        std::string name = nameFromCaption(title->Caption());
        if (unit && !slider)
            name += " (" + nameFromCaption(unit->Caption()) + ")";
        else if (slider && !slider->FigureUnit().empty())
            name += " (" + slider->FigureUnit() + ")";
        w->Widget()->setAccessibleName(qs(name));
        // A reader names a labelled control by its label rather than by its own name: the label says
        // the unit too, and none of the blanks and colon that pad its caption.
        if (name != title->Caption())
            title->Widget()->setAccessibleName(qs(name));
    }
}

// --- TGroupBox -------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new QGroupBox)
{
    // The box hides what lies beneath it, as the platform's group box paints its whole face.
    Widget()->setAutoFillBackground(true);
    SetTabStop(false);
}

std::string TGroupBox::Caption() const
{
    return Widget() ? static_cast<QGroupBox*>(Widget())->title().toStdString() : std::string();
}

void TGroupBox::SetCaption(const std::string& caption)
{
    if (Widget())
        static_cast<QGroupBox*>(Widget())->setTitle(qs(caption));
}

// --- TButton ---------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new PushButton)
{
    button()->setAutoDefault(false);
    // Clicking takes the focus, so a field that was being edited is left (and brought into range)
    // before the click runs.
    button()->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(button(), &QPushButton::clicked, Context(),
                     [this] { Application->Guard([this] { Click(); }); });
}

QPushButton* TButton::button() const
{
    return static_cast<QPushButton*>(Widget());
}

std::string TButton::Caption() const
{
    return m_caption;
}

void TButton::SetCaption(const std::string& caption)
{
    m_caption = caption;
    showCaption();
}

void TButton::SetEnabled(bool enabled)
{
    if (!enabled && Widget() && button()->hasFocus()) {
        QWidget* back = static_cast<PushButton*>(button())->cameFrom;
        if (back && back->isVisible() && back->isEnabled() && (back->focusPolicy() & Qt::TabFocus))
            back->setFocus(Qt::OtherFocusReason);
        else
            button()->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    }
    TWinControl::SetEnabled(enabled);
}

void TButton::SetAccessKey(char letter)
{
    m_accessKey = letter;
    showCaption();
}

// Qt marks the access key with "&" before its letter, and shows a "&" of the caption doubled.
void TButton::showCaption()
{
    if (!Widget())
        return;
    std::string shown;
    bool marked = m_accessKey == 0;
    for (char c : m_caption) {
        if (!marked &&
            std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(m_accessKey))) {
            shown += '&';
            marked = true;
        }
        shown += c;
        if (c == '&')
            shown += '&';
    }
    button()->setText(qs(shown));
}

void TButton::SetCancel(bool cancel)
{
    if (!Widget() || cancel == Cancel())
        return;
    if (!cancel) {
        delete m_cancel;
        m_cancel = nullptr;
        return;
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), button(), nullptr, nullptr, Qt::WindowShortcut);
    m_cancel = escape;
    // click() does nothing on a disabled button; a hidden one (on another page) is not there to press.
    EscapeOnPopup::taken(); // watching from now on
    QObject::connect(escape, &QShortcut::activated, Context(), [this] {
        if (EscapeOnPopup::taken() || closeOpenPopup())
            return;
        if (button()->isVisible())
            button()->click();
    });
}

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}

// --- TCheckBox -------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox)
{
    box()->setFocusPolicy(Qt::StrongFocus);
    // Only the user's toggles arrive here: SetChecked blocks the signal and reports the change itself.
    QObject::connect(box(), &QCheckBox::toggled, Context(), [this] { Application->Guard([this] { click(); }); });
}

QCheckBox* TCheckBox::box() const
{
    return static_cast<QCheckBox*>(Widget());
}

std::string TCheckBox::Caption() const
{
    return Widget() ? box()->text().toStdString() : std::string();
}

void TCheckBox::SetCaption(const std::string& caption)
{
    if (!Widget())
        return;
    box()->setText(qs(caption));
    fitCaption();
}

void TCheckBox::fitCaption()
{
    if (!Widget())
        return;
    const int need = box()->sizeHint().width();
    if (need > Width())
        SetBounds(Left(), Top(), need, Height());
}

bool TCheckBox::WidgetEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCaption();
    return TWinControl::WidgetEvent(watched, event);
}

bool TCheckBox::Checked() const
{
    return Widget() && box()->isChecked();
}

void TCheckBox::SetChecked(bool checked)
{
    if (!Widget() || box()->isChecked() == checked)
        return;
    {
        const QSignalBlocker quiet(box());
        box()->setChecked(checked);
    }
    click();
}

void TCheckBox::click()
{
    if (OnClick)
        OnClick(this);
}

// --- TComboBox -------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new QComboBox))
{
    accessible::markList(combo());
    combo()->setEditable(false);
    combo()->setFocusPolicy(Qt::StrongFocus);
    // `activated` comes only from the user's choice, also when the same item is chosen again. A choice
    // made on the closed list (Up, Down) changes it out of a reader's sight: the item is announced.
    QObject::connect(combo(), &QComboBox::activated, Context(), [this] {
        if (combo()->hasFocus() && !(combo()->view() && combo()->view()->isVisible()))
            Announce(Text());
        if (OnChange)
            Application->Guard([this] { OnChange(this); });
    });
}

QComboBox* TComboBox::combo() const
{
    return static_cast<QComboBox*>(Widget());
}

std::vector<std::string> TComboBox::Items() const
{
    std::vector<std::string> out;
    if (Widget())
        for (int i = 0; i < combo()->count(); ++i)
            out.push_back(combo()->itemText(i).toStdString());
    return out;
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    if (!Widget())
        return;
    combo()->clear();
    for (const auto& item : items)
        combo()->addItem(qs(item));
    combo()->setCurrentIndex(-1);
}

int TComboBox::ItemIndex() const
{
    return Widget() ? combo()->currentIndex() : -1;
}

void TComboBox::SetItemIndex(int index)
{
    if (!Widget())
        return;
    if (index < -1 || index >= combo()->count())
        index = -1;
    combo()->setCurrentIndex(index);
}

std::string TComboBox::Text() const
{
    return Widget() ? combo()->currentText().toStdString() : std::string();
}

// --- TEdit -----------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new ElidingLineEdit))
{
    // Read whole and once: a path is neither cut into runs nor read again from its tooltip.
    edit()->setProperty(accessible::kPlainField, true);
    edit()->setFocusPolicy(Qt::StrongFocus);
    // `textEdited` comes only from the user's typing; SetText reports its own changes.
    QObject::connect(edit(), &QLineEdit::textEdited, Context(), [this] {
        if (OnChange)
            Application->Guard([this] { OnChange(this); });
    });
}

QLineEdit* TEdit::edit() const
{
    return static_cast<QLineEdit*>(Widget());
}

std::string TEdit::Text() const
{
    return Widget() ? edit()->text().toStdString() : std::string();
}

void TEdit::SetText(const std::string& text)
{
    if (!Widget())
        return;
    const bool changed = edit()->text() != qs(text);
    edit()->setText(qs(text));
    // A long path shows from its start, as the platform's edit shows a text it is given.
    edit()->setCursorPosition(0);
    edit()->setToolTip(qs(text));
    if (changed && OnChange)
        OnChange(this);
}

std::string TEdit::DisplayedText() const
{
    return Widget() ? static_cast<ElidingLineEdit*>(edit())->displayed().toStdString() : std::string();
}

bool TEdit::ReadOnly() const
{
    return Widget() && edit()->isReadOnly();
}

void TEdit::SetReadOnly(bool readOnly)
{
    if (Widget())
        edit()->setReadOnly(readOnly);
}

} // namespace vcl
