// Defragmem: commit a block of the asked megabytes, write zeros over it and release it, which makes the
// system page other programs out and leaves that physical memory free.
#include "tray/Unit1.h"

#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "win32/Memory.h"
#include "win32/Mmsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Writing gigabytes takes seconds, more when the system must page others out to back them. The block is
// written a slice at a time, and before each slice the machine is looked at again: a log-out, kill or
// Ctrl+C stops the writing (the program ends as soon as the message loop runs again), and so does the
// machine's room running out. The block was admitted against the memory free when it was committed;
// another program that allocates meanwhile takes that memory from under it, and its allocation must
// win: once nothing is left above the reserve the recovery stops and gives its block back, rather than
// write on and leave the kernel to kill someone. The reserve covers what another program can take
// between two looks.
constexpr SIZE_T FillSlice = SIZE_T(32) << 20;

// Returns how many bytes were written.
SIZE_T ZeroFill(char* block, SIZE_T bytes)
{
    SIZE_T done = 0;
    while (done < bytes) {
        if (vcl::Application->EndingSignalled() || GetLargestCommitSize() == 0)
            break;
        const SIZE_T slice = std::min(FillSlice, bytes - done);
        std::memset(block + done, 0, slice);
        done += slice;
        vcl::Application->AnswerNotificationArea();
    }
    return done;
}

// A block of `asked` bytes, cut to the largest the machine can back now, or none; `bytes` is its size.
// The commit reads the room again, and memory moves on its own in between: under load a block cut to
// the very edge is refused now and then, and the user's free-up would do nothing. So a refused block
// is asked for once more, cut to the room read afresh.
void* CommitFitted(SIZE_T asked, SIZE_T& bytes)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bytes = std::min(asked, GetLargestCommitSize());
        if (bytes == 0)
            break;
        if (void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE))
            return block;
    }
    bytes = 0;
    return nullptr;
}

// From before the commit until after the release, this program is the one the kernel ends should
// memory run out after all; the trace's last line of a recovery says how much of the block was written.
struct RecoveryBracket {
    SIZE_T written = 0;
    RecoveryBracket() { BeginMemoryRecovery(); }
    ~RecoveryBracket() { EndMemoryRecovery(written); }
    RecoveryBracket(const RecoveryBracket&) = delete;
    RecoveryBracket& operator=(const RecoveryBracket&) = delete;
};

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
            RecoveryBracket bracket;
            SIZE_T bytes = 0;
            if (void* block = CommitFitted(static_cast<SIZE_T>(Amount) * 1048576u, bytes)) {
                bracket.written = ZeroFill(static_cast<char*>(block), bytes);
                VirtualFree(block, 0, MEM_RELEASE);
            }
        }
    }
}
