// The framework's common controls: the page control with its tab sheets, and the
// progress bar.
#pragma once

#include "vcl/Controls.h"

#include <string>

namespace vcl {

class TPageControl;

// One page of a page control; the controls placed on it are positioned from the page's top left.
class TTabSheet : public TWinControl {
  public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return m_pageControl; }
    // Adds the sheet as the last page of `pageControl`.
    void SetPageControl(TPageControl* pageControl);
    // The sheet's place among the pages, -1 when it is on none.
    int PageIndex() const;

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);

    // A sheet's visibility is its page control's business.
    void SetVisible(bool) override {}

  private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;
    std::string m_caption;
};

// Pages with a row of tabs. OnChange runs only when the user picks another tab; choosing a page from
// the program, adding or removing pages runs nothing. Ctrl+Tab and Ctrl+Shift+Tab (Ctrl+PageDown and
// Ctrl+PageUp) turn the pages from any control of the window; the focus then goes to the first control
// of the new page, unless it is on the tabs.
class TPageControl : public TWinControl {
  public:
    explicit TPageControl(TComponent* AOwner);

    int PageCount() const;
    TTabSheet* Pages(int index) const;
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* sheet);

    TNotifyEvent OnChange;

  protected:
    void PlaceControl(TControl* control) override;
    void ControlRemoved(TControl* control) override;
    native::Widget* FocusWidget() const override;

  private:
    friend class TTabSheet;
    native::TabWidget* tabs() const;
    void focusFirstOnPage();

    bool m_quiet = false; // the program is changing the pages
};

// A bar that fills from Min to Max (0 to 100 unless set).
class TProgressBar : public TWinControl {
  public:
    explicit TProgressBar(TComponent* AOwner);
    int Min() const;
    int Max() const;
    void SetMin(int v);
    void SetMax(int v);
    int Position() const;
    void SetPosition(int v);

  private:
    native::ProgressBar* bar() const;
};

} // namespace vcl
