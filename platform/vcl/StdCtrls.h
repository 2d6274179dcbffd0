// The framework's standard controls: label, group box, push button, check box, drop-down
// list and one-line edit, with the events the programs rely on.
#pragma once

#include "vcl/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

// A line of text. With AutoSize (the default) it takes the size of its caption, trailing blanks
// included.
class TLabel : public TGraphicControl {
  public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);

    TNotifyEvent OnClick;

    // A label with OnClick made a tab stop is a link: Tab reaches it, its text turns to the highlight
    // colours while it has the focus, Return or Space clicks it, and it is announced as a link.
    void SetTabStop(bool stop) override;

    // A line that another label reads out with its own (a paragraph printed a line a label, whose
    // first line carries the whole text as its name): a screen reader passes it over.
    void SetReadWithAnother(bool readWithAnother);

  protected:
    // For labels that draw themselves: `label` becomes the control's widget.
    TLabel(TComponent* AOwner, native::Label* widget);
    bool WidgetEvent(native::Object* watched, native::Event* event) override;
    // Fits the size to the caption, plus `m_extent` pixels each way (a shadow's room).
    void adjustSize();
    native::Label* label() const;

    int m_extent = 0;

  private:
    std::string m_caption;
    bool m_autoSize = true;
    std::unique_ptr<native::Palette> m_unfocusedPalette; // the colours to go back to when the focus leaves
    bool m_highlighted = false;
    bool m_changedUnseen = false; // the caption changed while the window showed but the label did not
};

// Ties every label of `parent`'s controls (and their children's) to the windowed control it names, for
// assistive technology; the form does this once its controls are made. Controls that take the focus
// are named, and progress bars. A label names a control when it stands left of it on its row with no
// other control between them, or else just above it over its width. A label right after a control on
// its row is that control's unit: it names nothing, a slider takes it as its figure, and a field's name
// ends with it ("Pop up menu free ups (MB)"); a slider's name ends with its figure's unit ("Target Free
// RAM (MB)"). The label then reads with the unit as well, since a reader names a labelled control by
// its label. A control whose name the program set keeps it.
void nameControlsByLabels(TWinControl* parent);

// A framed box with a caption; the controls placed on it are positioned from its top left corner.
class TGroupBox : public TWinControl {
  public:
    explicit TGroupBox(TComponent* AOwner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
};

class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* AOwner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // The caption's letter that Alt with it clicks the button, shown underlined; the caption's text
    // stays as it is. 0 takes the key away.
    void SetAccessKey(char letter);
    // A cancel button is clicked by Escape anywhere in its window while it is showing and enabled; an
    // open list takes the Escape first and closes, the window staying as it is.
    void SetCancel(bool cancel);
    // A button disabled while it has the focus (Apply, by its own click) hands the focus back to the
    // control it came from, so that the keyboard stays where the user was.
    void SetEnabled(bool enabled) override;
    bool Cancel() const { return m_cancel != nullptr; }

    // A user's click runs OnClick under the application's guard; Click() runs it directly, so an
    // error reaches the caller.
    void Click();
    TNotifyEvent OnClick;

  private:
    native::PushButton* button() const;
    void showCaption();

    std::string m_caption;
    char m_accessKey = 0;
    native::Object* m_cancel = nullptr; // the Escape shortcut, a child of the button
};

// OnClick runs whenever the state changes, whether the user clicked or the program set Checked;
// setting the state the box already has runs nothing. A box too narrow for its caption in the font it
// is drawn with widens to fit it (the layouts were made for a font of slightly other widths).
class TCheckBox : public TWinControl {
  public:
    explicit TCheckBox(TComponent* AOwner);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const;
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

  protected:
    bool WidgetEvent(native::Object* watched, native::Event* event) override;

  private:
    native::CheckBox* box() const;
    void click();
    void fitCaption();
};

// A drop-down list to choose one item from (no typing). OnChange runs only when the user chooses an
// item; setting ItemIndex from the program runs nothing. An item chosen with the list closed (Up,
// Down) is announced to a screen reader.
class TComboBox : public TWinControl {
  public:
    explicit TComboBox(TComponent* AOwner);

    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    // -1 when no item is shown.
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::string Text() const;

    TNotifyEvent OnChange;

  private:
    native::ComboBox* combo() const;
};

// A one-line text field. OnChange runs whenever the text changes, by the user or the program.
class TEdit : public TWinControl {
  public:
    explicit TEdit(TComponent* AOwner);
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // What a read-only edit shows while it has no focus: the text whole when it fits, else cut in the
    // middle ("Z:\home\…\sounds\ding.wav"), so that both the drive and the file name stay in sight.
    // The text itself stays whole, and so does the tooltip.
    std::string DisplayedText() const;

    TNotifyEvent OnChange;

  private:
    native::LineEdit* edit() const;
};

} // namespace vcl
