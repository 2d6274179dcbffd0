/* The floor for the Windows tray monitor's idle cost: a bare Win32 program with a hidden window and a
   one-second timer, doing nothing on each tick. Whatever Pelmora.exe costs above this is its own. */
#include <windows.h>

static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static unsigned ticks;
    if (message == WM_TIMER) {
        ++ticks;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void)
{
    WNDCLASSA wc = {0};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "BareTimer";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("BareTimer", "Bare timer", 0, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
    SetTimer(window, 1, 1000, NULL);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
