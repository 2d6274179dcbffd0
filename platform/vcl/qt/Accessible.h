// What the framework's controls tell assistive technology (screen readers over AT-SPI) where Qt's own
// accessible interfaces say too little: a slider announces the figure it stands for, a drop-down list
// its caption as its name and its item as its value and text, a number field is a spin button, a page
// is a named property page, a label that takes the focus is a link.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QString>

namespace vcl::accessible {

// Installs the interfaces below with Qt's accessibility; once per program, from the first control.
void install();

// A slider whose figure (the megabytes or entries a position stands for) is shown in a label: the
// label's text is its value ("6026 MB"), the number in it its numeric value; without a label the
// position times `unit`.
class FigureSlider : public QSlider {
  public:
    FigureSlider() : QSlider(Qt::Horizontal) {}
    QPointer<QLabel> figureLabel;
    double unit = 1;

    QString figureText() const;
    double figure() const;
};

// A drop-down list named by its caption (its own name, or the label that names it).
void markList(QWidget* combo);

// Marks set on a widget (as a dynamic property, true) before its interface is first asked for:
//   kSpinField   a line edit that holds a number: a spin button whose value is that number, within the
//                range its "vclMinimum", "vclMaximum" and "vclStep" properties give
//   kPlainField  a line edit whose text reads in one piece (no per-run attributes to split it) and
//                whose description is its own, never its tooltip
//   kPage        a page of a page control: a property page named by its caption
//   kPages       a page control: the stack that holds its pages is passed over
inline constexpr const char* kSpinField = "vclSpinField";
inline constexpr const char* kPlainField = "vclPlainField";
inline constexpr const char* kPage = "vclPage";
inline constexpr const char* kPages = "vclPages";
// A label of the framework's: named by its text alone, never by the box it is in.
void markLabel(QLabel* label);
inline constexpr const char* kLabel = "vclLabel";
// Marks such a label as read out with another: it tells a reader it is not shown, which passes it over.
inline constexpr const char* kReadWithAnother = "vclReadWithAnother";
// Tells assistive technology that `object`'s name changed. Qt passes such an event on only while a
// reader listens; an observer set here (a test's) gets every one instead, and `setObserver` gives back
// the one it replaces.
void nameChanged(QObject* object);
using Observer = void (*)(QAccessibleEvent* event);
Observer setObserver(Observer observer);

// A label the keyboard reaches: announced as a link that can be pressed. `press` runs its click.
void markLink(QLabel* label, bool link);

} // namespace vcl::accessible
