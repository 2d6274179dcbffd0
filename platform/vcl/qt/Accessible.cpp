// Accessible interfaces of our own for the framework's slider, drop-down list and link labels. Qt picks
// them through a factory, asked before its built-in ones.
#include "vcl/qt/Accessible.h"

#include "vcl/Controls.h"
#include "vcl/RxCtrls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>

#include <cmath>
#include <utility>

namespace vcl::accessible {

namespace {

constexpr const char* kList = "vclList";
constexpr const char* kLink = "vclLink";

// The slider: Qt's would report its position (a File Cache slider's "2" for 1024 entries).
class SliderInterface : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SliderInterface(FigureSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return slider()->figureText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->figure(); }
    void setCurrentValue(const QVariant& value) override
    {
        const double unit = slider()->unit > 0 ? slider()->unit : 1;
        slider()->setValue(static_cast<int>(std::lround(value.toDouble() / unit)));
    }
    QVariant maximumValue() const override { return slider()->maximum() * slider()->unit; }
    QVariant minimumValue() const override { return slider()->minimum() * slider()->unit; }
    QVariant minimumStepSize() const override { return slider()->singleStep() * slider()->unit; }

  private:
    FigureSlider* slider() const { return static_cast<FigureSlider*>(widget()); }
};

// A read-only text of one run, without attributes: a reader that splits a text where its attributes
// change (Orca by language) reads it whole. What is shown is what the text gives.
class PlainText : public QAccessibleTextInterface {
  public:
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return shown().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

  protected:
    virtual QString shown() const = 0;
};

// The list: Qt names a drop-down list by its current item on this platform. Here the caption is its
// name, and the item chosen its value and its text (what a reader reads as a list's value).
class ListInterface : public QAccessibleWidget, public PlainText {
  public:
    explicit ListInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        return s;
    }

    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

  protected:
    QString shown() const override { return combo()->currentText(); }

  private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// A line edit whose text reads in one piece, as a text field or, holding a number, as a spin button
// with that number for its value. Qt's own interface hands out the edit's font and language as runs
// of attributes, which Orca cuts the text at ("602" of 6026), and reads the tooltip as a description.
class FieldInterface : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleValueInterface {
  public:
    FieldInterface(QLineEdit* edit, bool spin)
        : QAccessibleWidget(edit, spin ? QAccessible::SpinBox : QAccessible::EditableText), m_spin(spin)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::ValueInterface && m_spin)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Description:
            return widget()->accessibleDescription();
        case QAccessible::Value:
            return edit()->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // --- the text --------------------------------------------------------------------------------
    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *startOffset = edit()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return edit()->text().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QFontMetrics fm(edit()->font());
        const QString t = edit()->text();
        const int x = fm.horizontalAdvance(t.left(offset));
        const int w = offset < t.size() ? fm.horizontalAdvance(t.at(offset)) : 0;
        // Near enough for a reader's pointer review: the text starts at the edit's left margin.
        return QRect(edit()->mapToGlobal(QPoint(edit()->textMargins().left() + 2 + x, 0)), QSize(w, edit()->height()));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int endIndex) override { edit()->setCursorPosition(endIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // --- the number ------------------------------------------------------------------------------
    QVariant currentValue() const override
    {
        double v = 0;
        return vcl::TRxSpinEdit::ParseWhole(edit()->text().toStdString(), v) ? v : minimumValue().toDouble();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return widget()->property("vclMaximum").toDouble(); }
    QVariant minimumValue() const override { return widget()->property("vclMinimum").toDouble(); }
    QVariant minimumStepSize() const override { return widget()->property("vclStep").toDouble(); }

  private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    bool m_spin;
};

// A page of a page control: a property page named by its caption, so that a reader names the page a
// control is on as the focus comes into it. Qt makes every page a nameless filler.
class PageInterface : public QAccessibleWidget {
  public:
    explicit PageInterface(QWidget* page) : QAccessibleWidget(page, QAccessible::PropertyPage) {}
};

// The stack that holds a page control's pages: a nameless filler a reader passes over. Qt calls it a
// layered pane, which a reader names on entering every page.
class StackInterface : public QAccessibleWidget {
  public:
    explicit StackInterface(QWidget* stack) : QAccessibleWidget(stack, QAccessible::Client) {}
};

// A notice for the listener: shown, it is read out once as a notification.
class NoticeInterface : public QAccessibleWidget {
  public:
    explicit NoticeInterface(QWidget* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
};

constexpr const char* kNotice = "vclNotice";

// A label of the framework: named by its own text. Qt names a label without text after the box it is
// in, and says the box labels it, so that an empty line of the "Description" box read as "Description".
class LabelInterface : public QAccessibleWidget {
  public:
    explicit LabelInterface(QLabel* label, QAccessible::Role role = QAccessible::StaticText)
        : QAccessibleWidget(label, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            return own.isEmpty() ? label()->text() : own;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(kReadWithAnother).toBool())
            s.invisible = true;
        return s;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        const auto asked = label()->text().isEmpty() ? QAccessible::Relation(match & ~QAccessible::Label) : match;
        auto found = QAccessibleWidget::relations(asked);
        // What Qt's own label interface tells: the control it names.
        if ((match & QAccessible::Labelled) && label()->buddy())
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy()))
                found.append({buddy, QAccessible::Labelled});
        return found;
    }

  protected:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// A label the keyboard reaches: a link whose press is the label's Space key.
class LinkInterface : public LabelInterface {
  public:
    explicit LinkInterface(QLabel* label) : LabelInterface(label, QAccessible::Link) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + LabelInterface::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            LabelInterface::doAction(name);
            return;
        }
        QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* slider = dynamic_cast<FigureSlider*>(object))
        return new SliderInterface(slider);
    if (object->property(kList).toBool())
        if (auto* combo = qobject_cast<QComboBox*>(object))
            return new ListInterface(combo);
    if (auto* label = qobject_cast<QLabel*>(object)) {
        if (object->property(kLink).toBool())
            return new LinkInterface(label);
        if (object->property(kLabel).toBool())
            return new LabelInterface(label);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        if (object->property(kSpinField).toBool())
            return new FieldInterface(edit, true);
        if (object->property(kPlainField).toBool())
            return new FieldInterface(edit, false);
    }
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kPage).toBool())
        return new PageInterface(widget);
    if (object->property(kNotice).toBool())
        return new NoticeInterface(widget);
    if (qobject_cast<QStackedWidget*>(object) && object->parent() && object->parent()->property(kPages).toBool())
        return new StackInterface(widget);
    return nullptr;
}

// An interface made before the mark was set is dropped, so that the next query makes the right one.
void forget(QObject* object)
{
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

QString FigureSlider::figureText() const
{
    if (figureLabel)
        return figureLabel->text().trimmed();
    return QString::number(figure());
}

double FigureSlider::figure() const
{
    if (figureLabel) {
        const auto match = QRegularExpression("-?\\d+").match(figureLabel->text());
        if (match.hasMatch())
            return match.captured().toDouble();
    }
    return value() * unit;
}

void markList(QWidget* combo)
{
    install();
    combo->setProperty(kList, true);
    forget(combo);
}

void markLabel(QLabel* label)
{
    install();
    label->setProperty(kLabel, true);
}

namespace {
Observer observer = nullptr;
}

Observer setObserver(Observer next)
{
    return std::exchange(observer, next);
}

void nameChanged(QObject* object)
{
    QAccessibleEvent event(object, QAccessible::NameChanged);
    if (observer)
        observer(&event);
    else
        QAccessible::updateAccessibility(&event);
}

void markLink(QLabel* label, bool link)
{
    install();
    label->setProperty(kLink, link);
    forget(label);
}

} // namespace vcl::accessible

namespace vcl {

// The notice is a child of the window that draws nothing and takes no pointer; each announcement shows
// it anew under the new text, which a reader hears as a notification. It stays shown, so that the
// reader's review of the window finds the last one too.
void TControl::Announce(const std::string& text)
{
    QWidget* owner = Widget();
    if (!owner || text.empty())
        return;
    accessible::install();
    QWidget* window = owner->window();
    auto* notice = window->findChild<QWidget*>(accessible::kNotice, Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new QWidget(window);
        notice->setObjectName(accessible::kNotice);
        notice->setProperty(accessible::kNotice, true);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setFocusPolicy(Qt::NoFocus);
        notice->setGeometry(0, 0, 1, 1);
        notice->lower();
    }
    notice->hide();
    notice->setAccessibleName(QString::fromStdString(text));
    notice->show();
}

} // namespace vcl
