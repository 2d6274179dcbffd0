// Standard controls on QLabel, QGroupBox, QPushButton, QCheckBox, QComboBox and QLineEdit.
#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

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

} // namespace

// --- TLabel ----------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, new QLabel) {}

TLabel::TLabel(TComponent* AOwner, QLabel* widget) : TGraphicControl(AOwner, widget)
{
    label()->setTextFormat(Qt::PlainText);
    label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label()->setWordWrap(false);
    adjustSize();
}

QLabel* TLabel::label() const
{
    return static_cast<QLabel*>(Widget());
}

void TLabel::SetCaption(const std::string& caption)
{
    m_caption = caption;
    if (!Widget())
        return;
    label()->setText(qs(caption));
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

bool TLabel::WidgetEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        adjustSize();
    if (event->type() == QEvent::MouseButtonRelease && OnClick && Enabled()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && Widget()->rect().contains(me->position().toPoint()))
            Application->Guard([&] { OnClick(this); });
    }
    return TGraphicControl::WidgetEvent(watched, event);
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

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton)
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
    return Widget() ? button()->text().toStdString() : std::string();
}

void TButton::SetCaption(const std::string& caption)
{
    if (Widget())
        button()->setText(qs(caption));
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

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, new QComboBox)
{
    combo()->setEditable(false);
    combo()->setFocusPolicy(Qt::StrongFocus);
    // `activated` comes only from the user's choice, also when the same item is chosen again.
    QObject::connect(combo(), &QComboBox::activated, Context(), [this] {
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

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new ElidingLineEdit)
{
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
