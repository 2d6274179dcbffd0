// Page control on QTabWidget, progress bar on QProgressBar.
#include "vcl/ComCtrls.h"

#include "vcl/qt/Accessible.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace vcl {

namespace {

// Tabs as wide as their caption and a few pixels, as the platform draws them, so a form laid out for
// its tabs gets them in one row.
class NarrowTabs : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // The focused tab's mark, drawn in the highlight colour two pixels wide: the style's own dotted or
    // faint frame is easy to miss.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect || !painter) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(-1, 0, 1, 0));
        painter->restore();
    }
};

} // namespace

// --- TTabSheet -------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new QWidget))
{
    SetTabStop(false);
    Widget()->setFocusPolicy(Qt::NoFocus);
    Widget()->setProperty(accessible::kPage, true);
}

TTabSheet::~TTabSheet()
{
    // Leaves its page control while it is still a sheet, so the page goes without a change event.
    SetParent(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    SetParent(pageControl);
}

int TTabSheet::PageIndex() const
{
    if (!m_pageControl || !Widget() || !m_pageControl->Widget())
        return -1;
    return m_pageControl->tabs()->indexOf(Widget());
}

void TTabSheet::SetCaption(const std::string& caption)
{
    m_caption = caption;
    // A reader names the page as the focus comes onto it, whatever key brought it there.
    if (Widget() && !HasOwnAccessibleName())
        Widget()->setAccessibleName(QString::fromStdString(caption));
    const int index = PageIndex();
    if (index >= 0)
        m_pageControl->tabs()->setTabText(index, QString::fromStdString(caption));
}

// --- TPageControl ----------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, (accessible::install(), new QTabWidget))
{
    tabs()->setProperty(accessible::kPages, true);
    tabs()->setFocusPolicy(Qt::StrongFocus);
    tabs()->tabBar()->setFocusPolicy(Qt::StrongFocus);
    tabs()->setUsesScrollButtons(true);
    auto* style = new NarrowTabs;
    style->setParent(tabs()->tabBar());
    tabs()->tabBar()->setStyle(style);
    WatchWidget(tabs()->tabBar());
    QObject::connect(tabs(), &QTabWidget::currentChanged, Context(), [this] {
        if (!m_quiet && OnChange)
            Application->Guard([this] { OnChange(this); });
    });
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from any control of the window, not only from those
    // on the pages (the tab widget hears the keys only from inside itself).
    // From a control outside the pages (Apply, Cancel) the focus goes to the new page's first control,
    // as it does from a control on the old page: a reader then names the page it comes onto. From the
    // tabs it stays on the tabs, which say the page themselves.
    const auto turn = [this](int by) {
        const int count = tabs()->count();
        if (count <= 0 || !tabs()->isVisible() || !tabs()->isEnabled())
            return;
        QWidget* focus = QApplication::focusWidget();
        const bool outside = !focus || !tabs()->isAncestorOf(focus);
        tabs()->setCurrentIndex((tabs()->currentIndex() + by + count) % count);
        if (outside)
            focusFirstOnPage();
    };
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        auto* next = new QShortcut(keys, tabs(), nullptr, nullptr, Qt::WindowShortcut);
        QObject::connect(next, &QShortcut::activated, Context(), [turn] { turn(+1); });
    }
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        auto* previous = new QShortcut(keys, tabs(), nullptr, nullptr, Qt::WindowShortcut);
        QObject::connect(previous, &QShortcut::activated, Context(), [turn] { turn(-1); });
    }
}

QTabWidget* TPageControl::tabs() const
{
    return static_cast<QTabWidget*>(Widget());
}

void TPageControl::focusFirstOnPage()
{
    QWidget* page = tabs()->currentWidget();
    if (!page)
        return;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    tabs()->tabBar()->setFocus(Qt::TabFocusReason);
}

QWidget* TPageControl::FocusWidget() const
{
    return Widget() ? tabs()->tabBar() : nullptr;
}

void TPageControl::PlaceControl(TControl* control)
{
    auto* sheet = dynamic_cast<TTabSheet*>(control);
    if (!sheet) {
        TWinControl::PlaceControl(control);
        return;
    }
    const bool was = std::exchange(m_quiet, true);
    tabs()->addTab(sheet->Widget(), QString::fromStdString(sheet->m_caption));
    sheet->m_pageControl = this;
    m_quiet = was;
}

void TPageControl::ControlRemoved(TControl* control)
{
    auto* sheet = dynamic_cast<TTabSheet*>(control);
    if (!sheet || sheet->m_pageControl != this)
        return;
    sheet->m_pageControl = nullptr;
    if (!Widget() || !sheet->Widget())
        return;
    const bool was = std::exchange(m_quiet, true);
    const int index = tabs()->indexOf(sheet->Widget());
    if (index >= 0)
        tabs()->removeTab(index);
    m_quiet = was;
}

int TPageControl::PageCount() const
{
    return Widget() ? tabs()->count() : 0;
}

TTabSheet* TPageControl::Pages(int index) const
{
    if (!Widget())
        return nullptr;
    QWidget* page = tabs()->widget(index);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* sheet = dynamic_cast<TTabSheet*>(Controls(i)); sheet && sheet->Widget() == page)
            return sheet;
    return nullptr;
}

int TPageControl::ActivePageIndex() const
{
    return Widget() ? tabs()->currentIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index)
{
    if (!Widget() || index < 0 || index >= tabs()->count())
        return;
    const bool was = std::exchange(m_quiet, true);
    tabs()->setCurrentIndex(index);
    m_quiet = was;
}

TTabSheet* TPageControl::ActivePage() const
{
    return Pages(ActivePageIndex());
}

void TPageControl::SetActivePage(TTabSheet* sheet)
{
    if (sheet && sheet->m_pageControl == this)
        SetActivePageIndex(sheet->PageIndex());
}

// --- TProgressBar ----------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, new QProgressBar)
{
    bar()->setRange(0, 100);
    bar()->setValue(0);
    bar()->setTextVisible(false);
    bar()->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
}

QProgressBar* TProgressBar::bar() const
{
    return static_cast<QProgressBar*>(Widget());
}

int TProgressBar::Min() const
{
    return Widget() ? bar()->minimum() : 0;
}
int TProgressBar::Max() const
{
    return Widget() ? bar()->maximum() : 0;
}

void TProgressBar::SetMin(int v)
{
    if (Widget())
        bar()->setMinimum(v);
}

void TProgressBar::SetMax(int v)
{
    if (Widget())
        bar()->setMaximum(v);
}

int TProgressBar::Position() const
{
    return Widget() ? bar()->value() : 0;
}

void TProgressBar::SetPosition(int v)
{
    if (Widget())
        bar()->setValue(std::clamp(v, bar()->minimum(), bar()->maximum()));
}

} // namespace vcl
