// Defragmem: commit a block of the asked megabytes, write zeros over every byte and release it, which
// makes the system page other programs out and leaves that physical memory free.
#include "tray/Unit1.h"

#include "vcl/Clipbrd.h"
#include "win32/Memory.h"
#include "win32/Mmsystem.h"

#include <algorithm>
#include <cstring>

void TForm1::Defragmem(std::int32_t Amount)
{
    Timer1->SetEnabled(false);
    // Whatever fails on the way, the idle icon returns and the timer runs again afterwards.
    struct Restore {
        TForm1* form;
        ~Restore()
        {
            form->SetIdleIcon();
            form->Timer1->SetEnabled(true);
        }
    };

    if (State.PlaySoundFlag == 1)
        sndPlaySoundA(State.SoundFile.c_str(), SND_SYNC);

    // A clipboard held open by another program is reported (by the caller's guard), and the recovery
    // ends there with the icon and the timer restored.
    {
        Restore restore{this};
        if (State.ClearClipboardFlag == 1)
            vcl::Clipboard()->Clear();
        State.PeriodStart = 0;
        SetBusyIcon();

        // Amounts of 0 or less commit nothing. Larger blocks than 32 bits could count are asked for as
        // they are. An amount the machine cannot back would get no block at all, and the user's free-up
        // would do nothing: the block is cut to the largest the machine can back now, so that every
        // recovery frees what it safely can.
        if (Amount > 0) {
            const SIZE_T bytes = std::min<SIZE_T>(static_cast<SIZE_T>(Amount) * 1048576u, GetLargestCommitSize());
            if (bytes > 0)
                if (void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE)) {
                    std::memset(block, 0, bytes);
                    VirtualFree(block, 0, MEM_RELEASE);
                }
        }
    }
}
