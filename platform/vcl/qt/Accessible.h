// What the framework's controls tell assistive technology (screen readers over AT-SPI) where Qt's own
// accessible interfaces say too little: a slider announces the figure it stands for, a drop-down list
// its caption rather than its current item, a label that takes the focus is a link.
#pragma once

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
// A label the keyboard reaches: announced as a link that can be pressed. `press` runs its click.
void markLink(QLabel* label, bool link);

} // namespace vcl::accessible
