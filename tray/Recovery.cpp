// Defragmem: commit a block of the asked megabytes, write zeros over every byte and release it, which
// makes the system page other programs out and leaves that physical memory free.
#include "tray/Unit1.h"

#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "win32/Memory.h"
#include "win32/Mmsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Writing gigabytes takes seconds, more when the system must page others out to back them. The block is
// written a slice at a time, so that a log-out, kill or Ctrl+C arriving meanwhile stops the writing
// and the program ends as soon as the message loop runs again, not when the whole block is written.
constexpr SIZE_T FillSlice = SIZE_T(32) << 20;

void ZeroFill(char* block, SIZE_T bytes)
{
    for (SIZE_T done = 0; done < bytes && !vcl::Application->EndingSignalled(); done += FillSlice) {
        std::memset(block + done, 0, std::min(FillSlice, bytes - done));
        vcl::Application->AnswerNotificationArea();
    }
}

}  // namespace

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
                    ZeroFill(static_cast<char*>(block), bytes);
                    VirtualFree(block, 0, MEM_RELEASE);
                }
        }
    }
}
