// The slider, the spin edit and the shadowed label of the Manager's pages.
#pragma once

#include "vcl/StdCtrls.h"

#include <string>

namespace vcl {

// A horizontal slider over whole positions from MinValue to MaxValue.
//   - OnChange runs whenever the position changes, by the user or the program, and only then.
//   - A position set by the program, or left outside by a new range, is brought to the nearer bound.
//   - Left and Right, and a press on the bar beside the thumb (repeated while held, until the thumb
//     reaches the pointer), first round the position to the nearest multiple of Increment (ties to
//     the even multiple, as the framework rounds) and then go one Increment down or up:
//         Increment 10:  16 -> 10 / 30     15 -> 10 / 30     25 -> 10 / 30     20 -> 10 / 30
//   - Up and Down do as Right and Left. PageUp and PageDown go from the same nearest multiple one page
//     up or down: a fifth of the range, in whole Increments (at least one), as the platform's track
//     bars take a page:  range 0..24576, Increment 10:  page 4910;  range 0..64: page 10.
//   - Home and End go to MinValue and MaxValue; dragging the thumb reaches every position.
class TRxSlider : public TWinControl {
  public:
    explicit TRxSlider(TComponent* AOwner);

    int MinValue() const;
    int MaxValue() const;
    void SetMinValue(int v);
    void SetMaxValue(int v);
    int Value() const;
    void SetValue(int v);
    int Increment() const { return m_increment; }
    void SetIncrement(int v);
    int PageSize() const;

    TNotifyEvent OnChange;

    // The label that shows the figure a position stands for (Target's "6026 MB", a cache's entries):
    // assistive technology announces its text as the slider's value. Each position is `unit` of the
    // figure. A slider with a figure label right after it on its row gets it when the form is made
    // (unit 1); one whose figure sits elsewhere is given it here. The figure's unit ends the slider's
    // name ("Target Free RAM (MB)"), as a reader speaks the bare number for the value: `unitName`, or
    // else the words after the label's number ("MB" of "6026 MB").
    void SetFigure(TLabel* label, double unit, const std::string& unitName = {});
    bool HasFigure() const;
    std::string FigureUnit() const;

    // Where one step from `value` lands (before the range is applied); `direction` is -1 or +1.
    static int StepFrom(int value, int increment, int direction);

  private:
    class Widget_;
    Widget_* slider() const;
    void userStep(int direction);
    void userPage(int direction);
    void userSet(int value);
    // Runs `change` with the change signal quiet, then OnChange when the position moved.
    template <class F> void programChange(F&& change);
    void updateTicks();

    int m_increment = 10;
    bool m_quiet = false;
    std::string m_unitName;
};

// A field holding a whole number, with up and down buttons.
//   - Up and down (buttons and arrow keys) step by Increment within the range.
//   - Typing takes digits, "+" and "-"; any other character is refused with a beep.
//   - A number set by the program, and the number left when the field loses the focus, is brought
//     into range: below MinValue becomes MinValue, above MaxValue becomes MaxValue. A text that is not
//     a whole number stays as it is when the focus leaves.
//   - Reading gives MinValue when the text is not a whole number.
//   - A number set by the program is shown rounded to a whole number, halves to the even neighbour
//     (2.5 shows 2, 3.5 shows 4).
//   - OnChange runs whenever the text changes, by the user or the program.
//   - Assistive technology sees a spin button whose value is the number shown (Value), within the
//     range and step set here; every change of the number is announced as a change of that value.
class TRxSpinEdit : public TWinControl {
  public:
    explicit TRxSpinEdit(TComponent* AOwner);

    double MinValue() const { return m_min; }
    double MaxValue() const { return m_max; }
    void SetMinValue(double v);
    void SetMaxValue(double v);
    double Increment() const { return m_increment; }
    void SetIncrement(double v);

    double Value() const;
    void SetValue(double v);
    int AsInteger() const { return static_cast<int>(Value()); }
    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnChange;

    // The number a text stands for, or nothing when it is not a whole number (an optional sign and
    // digits, blanks around them allowed).
    static bool ParseWhole(const std::string& text, double& value);
    // Half to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
    static double RoundHalfEven(double v);

  protected:
    bool WidgetEvent(native::Object* watched, native::Event* event) override;

  private:
    class Edit_;
    Edit_* edit() const;
    double clampValue(double v) const;
    void step(double by);
    void textEditedByUser();
    void describeRange();
    void valueChanged();

    double m_min = 0;
    double m_max = 0;
    double m_increment = 1;
};

// Where the shadow of a TRxLabel falls.
enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

// A label with a shadow: the caption drawn ShadowSize pixels off in ShadowColor beneath itself.
class TRxLabel : public TLabel {
  public:
    explicit TRxLabel(TComponent* AOwner);
    void SetShadowColor(TColor color);
    void SetShadowSize(int size);
    void SetShadowPos(TShadowPosition pos);
    // White, 1 pixel, to the upper left until set.
    TColor ShadowColor() const { return m_shadowColor; }
    int ShadowSize() const { return m_extent; }
    TShadowPosition ShadowPos() const { return m_shadowPos; }

  private:
    TColor m_shadowColor = clWhite;
    TShadowPosition m_shadowPos = spLeftTop;
};

} // namespace vcl
