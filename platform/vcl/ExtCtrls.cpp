// The timer's state and its event, the same in every backend: the backends (qt/ExtCtrls.cpp,
// win32/ExtCtrls.cpp) start and stop the toolkit's timer in update().
#include "vcl/ExtCtrls.h"

namespace vcl {

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    update();
}

void TTimer::Tick()
{
    if (OnTimer)
        OnTimer(this);
}

}  // namespace vcl
