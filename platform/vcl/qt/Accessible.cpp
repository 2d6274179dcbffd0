// Accessible interfaces of our own for the framework's slider, drop-down list and link labels. Qt picks
// them through a factory, asked before its built-in ones.
#include "vcl/qt/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>

#include <cmath>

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

// The list: Qt names a drop-down list by its current item on this platform.
class ListInterface : public QAccessibleWidget {
  public:
    explicit ListInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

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

  private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// A label the keyboard reaches: a link whose press is the label's Space key.
class LinkInterface : public QAccessibleWidget {
  public:
    explicit LinkInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            return own.isEmpty() ? static_cast<QLabel*>(widget())->text() : own;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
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
    if (object->property(kLink).toBool())
        if (auto* label = qobject_cast<QLabel*>(object))
            return new LinkInterface(label);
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

void markLink(QLabel* label, bool link)
{
    install();
    label->setProperty(kLink, link);
    forget(label);
}

} // namespace vcl::accessible
