// The Manager's window: its layout, its creation, loading and saving every setting, Apply and Cancel,
// and the change of page.
#include "manager/Unit1.h"

#include "common/CpuLoadSampler.h"
#include "manager/Resources.h"
#include "vcl/SysUtils.h"
#include "win32/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The sponsor's page carries the sponsor product's name and version.
constexpr const char* kSponsorCaption = "Quorvia 2.1";

// Page indexes.
constexpr int kAboutPage = 6;

constexpr const char* kNotLoadedNote =
    "\n\nThe settings could not all be read, so Apply stays disabled and nothing is saved. "
    "Close the Manager and open it again once the settings can be read.";

std::string mb(unsigned v)
{
    return std::to_string(v) + " MB";
}

// The shares are worked out from whole megabytes without the 16-bit cap of the figures shown: above
// 64 GB the shown figures stop at 65535, and a share of two capped figures would be wrong (128 GB with
// 32 GB free is 25 %, not 50 %). Up to 65535 MB these are the shown figures themselves.
std::uint64_t wholeMegabytes(std::uint64_t bytes)
{
    return bytes >> 20;
}
std::uint64_t wholeTotalMegabytes(std::uint64_t bytes) // the total's rounding, as the figure shown
{
    return (bytes >> 20) + ((bytes & 0xFFFFF) > 5 ? 1 : 0);
}

// Percent in the 16-bit result the window keeps; a total of 0 (no swap at all is common here) gives 0
// rather than a division by 0.
WORD percentOf(std::uint64_t partMB, std::uint64_t totalMB)
{
    if (totalMB == 0)
        return 0;
    return static_cast<WORD>(std::min<std::uint64_t>(partMB * 100 / totalMB, 0xFFFF));
}

} // namespace

TForm1::TForm1(vcl::TComponent* AOwner) : vcl::TForm(AOwner, "TForm1")
{
    SetName("Form1");
    SetCaption("Pelmora Manager");
    SetClientWidth(404);
    SetClientHeight(412);
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu | vcl::biMinimize);
    SetPosition(vcl::poDesktopCenter);
    vcl::TFont font;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    SetFont(font);
    SetIconXpm(resources::ManagerIcon);

    CreateWindowControls();
    CreateFreeRamPage();
    CreateOptionsPage();
    CreateDiskCachePage();
    CreateFileCachePage();
    CreateTweakPage();
    ConnectDescriptions();
    CreateAboutPage();

    OnCreate = Handler(&TForm1::FormCreate);
    DoCreate();
}

vcl::TLabel* TForm1::PlaceLabel(vcl::TLabel*& field, const char* name, vcl::TWinControl* parent, int left, int top,
                                int width, int height, const std::string& caption)
{
    Place(field, name, parent, left, top, width, height);
    field->SetCaption(caption);
    return field;
}

void TForm1::CreateWindowControls()
{
    Place(PageControl1, "PageControl1", this, 0, 0, 404, 412);
    PageControl1->SetAlign(vcl::alClient);
    PageControl1->SetTabOrder(0);
    PageControl1->OnChange = Handler(&TForm1::PageControl1Change);

    struct Page {
        vcl::TTabSheet*& sheet;
        const char* name;
        const char* caption;
    };
    const Page pages[] = {
        {TabSheet1, "TabSheet1", "Pelmora"},    {TabSheet2, "TabSheet2", "Options"},
        {TabSheet4, "TabSheet4", "Disk Cache"}, {TabSheet7, "TabSheet7", "File Cache"},
        {TabSheet8, "TabSheet8", "Tweak"},      {TabSheet5, "TabSheet5", kSponsorCaption},
        {TabSheet3, "TabSheet3", "About"},
    };
    for (const Page& p : pages) {
        p.sheet = new vcl::TTabSheet(this);
        p.sheet->SetName(p.name);
        p.sheet->SetCaption(p.caption);
        p.sheet->SetPageControl(PageControl1);
    }

    // On the window itself, above the pages, so they show whatever page is chosen.
    Place(GroupBox5, "GroupBox5", this, 20, 296, 365, 65);
    GroupBox5->SetCaption("Description");
    GroupBox5->SetTabOrder(3);
    PlaceLabel(Label8, "Label8", GroupBox5, 16, 24, 0, 13, "");
    PlaceLabel(Label9, "Label9", GroupBox5, 16, 40, 0, 13, "");

    Place(Button2, "Button2", this, 232, 368, 75, 25);
    Button2->SetCaption("Apply");
    Button2->SetAccessKey('A');
    Button2->SetTabOrder(1);
    Button2->OnClick = Handler(&TForm1::Button2Click);
    Place(Button3, "Button3", this, 312, 368, 75, 25);
    Button3->SetCaption("Cancel");
    Button3->SetAccessKey('C');
    Button3->SetCancel(true); // Escape
    Button3->SetTabOrder(2);
    Button3->OnClick = Handler(&TForm1::Button3Click);

    Timer1 = new vcl::TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    Timer1->SetInterval(800);
    Timer1->OnTimer = Handler(&TForm1::Timer1Timer);

    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->Name = "OpenDialog1";
    OpenDialog1->Filter = "Microsoft Waveform Audio (*.WAV)|*.wav";

    XWinReboot1 = new TXWinReboot(this);
    XWinReboot1->Name = "XWinReboot1";
}

void TForm1::MeasureMemory()
{
    // The 64-bit status: a machine above 4 GB shows its real size (the 16-bit figures saturate).
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    TotalRamMB = settings::totalRamMB(status.ullTotalPhys);
    FreeRamMB = settings::megabytes(status.ullAvailPhys);
    m_totalRamShareBase = wholeTotalMegabytes(status.ullTotalPhys);
    FreeRamPercent = percentOf(wholeMegabytes(status.ullAvailPhys), m_totalRamShareBase);
    SwapTotalMB = settings::megabytes(status.ullTotalPageFile);
    SwapFreeMB = settings::megabytes(status.ullAvailPageFile);
    m_swapTotalShareBase = wholeMegabytes(status.ullTotalPageFile);
    SwapFreePercent = percentOf(wholeMegabytes(status.ullAvailPageFile), m_swapTotalShareBase);
}

void TForm1::FormCreate(vcl::TComponent*)
{
    try {
        LoadWindow();
    } catch (const std::exception& e) {
        // The fields show what could not be read (zeros, or a mix of loaded and empty values); Apply
        // would write them over the user's settings.
        Button2->SetEnabled(false);
        Timer1->SetEnabled(true);
        throw vcl::Exception(std::string(e.what()) + kNotLoadedNote);
    }
    Timer1->SetEnabled(true);
}

void TForm1::LoadWindow()
{
    InstallDir = settings::recordInstallDir();
    MeasureMemory();

    PageControl1->SetActivePageIndex(0);

    // The ranges that follow the machine's memory.
    RxSlider1->SetMaxValue(TotalRamMB);
    RxSlider2->SetMaxValue(TotalRamMB);
    RxSlider3->SetMaxValue(TotalRamMB);
    RxSlider4->SetMaxValue(TotalRamMB);
    RxSlider5->SetMaxValue(128);
    RxSpinEdit1->SetMaxValue(TotalRamMB / 2);
    RxSpinEdit3->SetMaxValue(TotalRamMB);
    RxSpinEdit4->SetMaxValue(TotalRamMB);
    RxSpinEdit5->SetMaxValue(TotalRamMB);

    // The About page's figures as they stand now; the timer keeps the changing ones current.
    Label24->SetCaption(mb(TotalRamMB));
    Label25->SetCaption(mb(FreeRamMB));
    Label27->SetCaption(mb(SwapTotalMB));
    Label28->SetCaption(mb(SwapFreeMB));
    ProgressBar1->SetPosition(FreeRamPercent);
    ProgressBar2->SetPosition(SwapFreePercent);

    Label8->SetCaption("");
    Label9->SetCaption("");

    ReadData();

    // Loading ran the controls' change handlers; the window opens with nothing to apply.
    Button2->SetEnabled(false);
    RestartNeeded = false;
}

void TForm1::ReadData()
{
    m_loadComplete = false;
    // --- The system's own values ---------------------------------------------------------------------
    ReadTweaks();
    ReadFileCache();
    ReadDiskCacheTexts();

    // --- The tray monitor's settings, and the autostart entry kept in line with them ---------------
    Loaded = settings::loadManagerSettings(TotalRamMB, InstallDir);
    settings::syncAutoStartEntry(Loaded.autoStart == 1, InstallDir);

    // --- The controls. A flag of 0 leaves its box as it is: the boxes start unchecked, and after
    // Apply they already show what was saved.
    if (Loaded.disableCpuDetect == 1)
        CheckBox6->SetChecked(true);
    if (Loaded.alwaysOnTop == 1) {
        CheckBox7->SetChecked(true);
        SetFormStyle(vcl::fsStayOnTop);
    } else {
        SetFormStyle(vcl::fsNormal);
    }
    if (Loaded.autoStart == 1)
        CheckBox2->SetChecked(true);

    SetDiskCacheSliders();

    Label18->SetCaption(mb(Loaded.targetFreeRam));
    RxSlider1->SetValue(Loaded.targetFreeRam);
    Label31->SetCaption(mb(Loaded.minimumFreeRam));
    RxSlider2->SetValue(Loaded.minimumFreeRam);
    RxSpinEdit1->SetValue(Loaded.freeValue1);
    RxSpinEdit2->SetValue(Loaded.freeTime);
    RxSpinEdit7->SetValue(Loaded.freeCpu);
    RxSpinEdit3->SetValue(Loaded.menu1);
    RxSpinEdit4->SetValue(Loaded.menu2);
    RxSpinEdit5->SetValue(Loaded.menu3);

    if (Loaded.autoClearClipboard == 1)
        CheckBox5->SetChecked(true);
    if (Loaded.ramIcon == 1)
        CheckBox3->SetChecked(true);

    if (Loaded.playSound == 1) {
        CheckBox1->SetChecked(true);
        Edit1->SetEnabled(true);
        SpeedButton1->SetEnabled(true);
    } else {
        Edit1->SetEnabled(false);
        SpeedButton1->SetEnabled(false);
    }
    SoundFile = Loaded.music;
    Edit1->SetText(SoundFile);
    m_loadComplete = true;
}

void TForm1::EnableApply()
{
    Button2->SetEnabled(m_loadComplete);
}

void TForm1::SaveData()
{
    // --- The system's own values first; a failed write ends the save here -----------------------------
    SaveTweaks();
    SaveFileCache();
    SaveDiskCache();

    settings::saveAutoStartEntry(CheckBox2->Checked(), InstallDir);

    auto flag = [](const vcl::TCheckBox* box) -> WORD { return box->Checked() ? 1 : 0; };
    settings::ManagerSettings s;
    s.disableCpuDetect = flag(CheckBox6);
    s.alwaysOnTop = flag(CheckBox7);
    s.targetFreeRam = static_cast<WORD>(RxSlider1->Value());
    s.minimumFreeRam = static_cast<WORD>(RxSlider2->Value());
    s.freeValue1 = RxSpinEdit1->Value();
    s.freeTime = RxSpinEdit2->Value();
    s.freeCpu = RxSpinEdit7->Value();
    s.menu1 = RxSpinEdit3->Value();
    s.menu2 = RxSpinEdit4->Value();
    s.menu3 = RxSpinEdit5->Value();
    s.autoClearClipboard = flag(CheckBox5);
    s.ramIcon = flag(CheckBox3);
    s.playSound = flag(CheckBox1);
    s.music = SoundFile;
    s.autoStart = flag(CheckBox2);
    settings::saveManagerSettings(s);
}

// Apply. A failed write raises out of here: the error box shows it, and what follows (the reload, the
// signal to the tray monitor, disabling Apply, the restart question) does not happen.
void TForm1::Button2Click(vcl::TComponent*)
{
    if (!m_loadComplete)
        return;
    SaveData();
    try {
        ReadData();
    } catch (const std::exception& e) {
        Button2->SetEnabled(false);
        throw vcl::Exception(std::string(e.what()) + kNotLoadedNote);
    }
    settings::raiseUpdate();
    // Apply disables itself; the focus goes back where the user was, and a listener hears the outcome.
    Button2->SetEnabled(false);
    Announce("Settings applied.");
    // A stray Return must not restart the machine: No is the default answer.
    if (RestartNeeded) {
        if (vcl::MessageDlg("Do you want to restart your computer now?", vcl::mtConfirmation,
                            {vcl::mbYes, vcl::mbNo}, 0, vcl::mbNo) == vcl::mrYes) {
            XWinReboot1->Operation = roReboot;
            XWinReboot1->Execute();
        }
    }
    RestartNeeded = false;
}

// Cancel: nothing is saved and the tray monitor hears nothing.
void TForm1::Button3Click(vcl::TComponent*)
{
    Close();
}

void TForm1::PageControl1Change(vcl::TComponent*)
{
    Label8->SetCaption("");
    Label9->SetCaption("");
    GroupBox5->SetVisible(PageControl1->ActivePageIndex() != kAboutPage);
}

// The About page's live figures, every 800 ms from the window's opening, whatever page is shown.
void TForm1::Timer1Timer(vcl::TComponent*)
{
    // The processor load, unless its detection is off (as last loaded); a sampler that fails reads as
    // no load. Halves round to the even neighbour.
    if (Loaded.disableCpuDetect == 0) {
        try {
            TakeCpuSample();
            CpuLoadPercent = std::nearbyint(ProcessorLoad(0) * 100);
        } catch (...) {
            CpuLoadPercent = 0;
        }
    }

    // Memory from the 64-bit status, as when the window opened; megabytes truncated. The swap total
    // stays the one measured at the start.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    FreeRamMB = settings::megabytes(status.ullAvailPhys);
    FreeRamPercent = percentOf(wholeMegabytes(status.ullAvailPhys), m_totalRamShareBase);
    SwapFreeMB = settings::megabytes(status.ullAvailPageFile);
    SwapFreePercent = percentOf(wholeMegabytes(status.ullAvailPageFile), m_swapTotalShareBase);
    Label25->SetCaption(mb(FreeRamMB) + " (" + std::to_string(FreeRamPercent) + " %)");
    Label27->SetCaption(mb(SwapTotalMB));
    Label28->SetCaption(mb(SwapFreeMB) + " (" + std::to_string(SwapFreePercent) + " %)");

    // The resource heaps; any failure of the probe shows as "0 %" for all three.
    try {
        SystemProbe1->Refresh();
        Label60->SetCaption(std::to_string(SystemProbe1->Resources->GDIResources) + " %");
        Label61->SetCaption(std::to_string(SystemProbe1->Resources->SystemResources) + " %");
        Label62->SetCaption(std::to_string(SystemProbe1->Resources->UserResources) + " %");
    } catch (...) {
        Label60->SetCaption("0 %");
        Label61->SetCaption("0 %");
        Label62->SetCaption("0 %");
    }

    if (Loaded.disableCpuDetect == 1) {
        Label48->SetCaption("...%");
    } else {
        char load[32];
        std::snprintf(load, sizeof load, "%.0f %%", CpuLoadPercent + 0.0); // + 0.0: never "-0"
        Label48->SetCaption(load);
    }

    ProgressBar1->SetPosition(FreeRamPercent);
    ProgressBar2->SetPosition(SwapFreePercent);
}
