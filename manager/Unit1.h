// The Manager's window: seven pages of settings and figures over one "Description" box and the Apply
// and Cancel buttons. The class holds every control under its designer name; its handlers are split
// by page: the window itself in Unit1.cpp, the free-memory page in FreeRamPage.cpp, the options page in
// OptionsPage.cpp.
#pragma once

#include "common/Settings.h"
#include "common/XReboot.h"
#include "manager/SystemProbe.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/RxCtrls.h"
#include "vcl/StdCtrls.h"

#include <string>

class TForm1 : public vcl::TForm {
  public:
    explicit TForm1(vcl::TComponent* AOwner);

    // --- The window --------------------------------------------------------------------------------
    vcl::TPageControl* PageControl1;
    vcl::TTabSheet* TabSheet1; // "Pelmora": free memory
    vcl::TTabSheet* TabSheet2; // "Options"
    vcl::TTabSheet* TabSheet4; // "Disk Cache"
    vcl::TTabSheet* TabSheet7; // "File Cache"
    vcl::TTabSheet* TabSheet8; // "Tweak"
    vcl::TTabSheet* TabSheet5; // the sponsor's product
    vcl::TTabSheet* TabSheet3; // "About"
    vcl::TGroupBox* GroupBox5; // "Description", over every page but About
    vcl::TLabel* Label8;
    vcl::TLabel* Label9;
    vcl::TButton* Button2; // Apply
    vcl::TButton* Button3; // Cancel
    vcl::TTimer* Timer1;
    vcl::TOpenDialog* OpenDialog1;
    TXWinReboot* XWinReboot1;

    // --- "Pelmora": free memory --------------------------------------------------------------------
    vcl::TLabel* Target;
    vcl::TRxSlider* RxSlider1;
    vcl::TLabel* Label18;
    vcl::TLabel* Minimum;
    vcl::TRxSlider* RxSlider2;
    vcl::TLabel* Label31;
    vcl::TCheckBox* CheckBox6;
    vcl::TLabel* CPUFree;
    vcl::TRxSpinEdit* RxSpinEdit7;
    vcl::TLabel* Label23;
    vcl::TLabel* TimeFree;
    vcl::TRxSpinEdit* RxSpinEdit1;
    vcl::TLabel* Label14;
    vcl::TRxSpinEdit* RxSpinEdit2;
    vcl::TLabel* Label15;
    vcl::TLabel* PopMenu;
    vcl::TRxSpinEdit* RxSpinEdit3;
    vcl::TLabel* Label19;
    vcl::TRxSpinEdit* RxSpinEdit4;
    vcl::TLabel* Label20;
    vcl::TRxSpinEdit* RxSpinEdit5;
    vcl::TLabel* Label21;
    vcl::TButton* Button5; // Automatic

    // --- "Options" ---------------------------------------------------------------------------------
    vcl::TCheckBox* CheckBox7; // Always Appear on the Top
    vcl::TCheckBox* CheckBox2; // Start automatically with Windows
    vcl::TCheckBox* CheckBox3; // Show available RAM level in the tray icon
    vcl::TCheckBox* CheckBox5; // Clear the clipboard when freeing up RAM
    vcl::TCheckBox* CheckBox1; // Make a sound when freeing up RAM
    vcl::TEdit* Edit1;         // the sound file
    vcl::TSpeedButton* SpeedButton1;

    // --- "Disk Cache", "File Cache", "Tweak": the system's own settings, each change waits for a restart
    vcl::TLabel* Label3;
    vcl::TLabel* Label16;      // the minimum text + " kb"
    vcl::TRxSlider* RxSlider3; // minimum cache size, in megabytes
    vcl::TLabel* Label10;
    vcl::TLabel* Label17;      // the maximum text + " kb"
    vcl::TRxSlider* RxSlider4; // maximum cache size, in megabytes
    vcl::TLabel* Label11;
    vcl::TLabel* Label30;      // the chunk text + " kb"
    vcl::TRxSlider* RxSlider5; // chunk size, in units of 32 kB
    vcl::TLabel* Label49;
    vcl::TComboBox* ComboBox1; // the system profile
    vcl::TButton* Button4;     // Automatic
    // "MinFileCache", "MaxFileCache" and "CHUNKSIZE" as Apply will write them; "0" removes the key.
    std::string MinCacheText = "0";
    std::string MaxCacheText = "0";
    std::string ChunkSizeText = "0";

    vcl::TLabel* Label55;
    vcl::TLabel* Label4;       // the name number
    vcl::TRxSlider* RxSlider6; // name cache, in units of 512
    vcl::TLabel* Label56;
    vcl::TLabel* Label5;       // the directory number
    vcl::TRxSlider* RxSlider7; // directory cache, in units of 8
    vcl::TLabel* Label54;
    vcl::TComboBox* ComboBox2; // the typical role
    vcl::TButton* Button6;     // Automatic
    std::string FsRole;        // the selected template's name, as read or chosen
    int NameCache = 0;         // "NameCache" of the template
    int PathCache = 0;         // "PathCache" of the template

    vcl::TCheckBox* CheckBox8;  // "ContigFileAllocSize" = 512
    vcl::TCheckBox* CheckBox9;  // "PageBuffers" = 32
    vcl::TCheckBox* CheckBox10; // "ConservativeSwapfileUsage" = 1

    // --- "About": the figures the window fills when it opens ---------------------------------------
    vcl::TLabel* Label32;
    vcl::TLabel* Label24; // total physical memory
    vcl::TLabel* Label33;
    vcl::TLabel* Label25; // free physical memory
    vcl::TProgressBar* ProgressBar1;
    vcl::TLabel* Label35;
    vcl::TLabel* Label27; // swap total
    vcl::TLabel* Label36;
    vcl::TLabel* Label28; // swap free
    vcl::TProgressBar* ProgressBar2;

    // --- "About": the product, the live figures and the links (AboutPage.cpp) --------------------
    vcl::TRxLabel* RxLabel1; // "Pelmora SE"
    vcl::TRxLabel* RxLabel2; // "for Windows 9x/Me"
    vcl::TLabel* Label1;     // the version
    vcl::TImage* Image2;
    vcl::TGroupBox* GroupBox4; // rules
    vcl::TGroupBox* GroupBox1;
    vcl::TLabel* Label57;
    vcl::TLabel* Label60; // GDI
    vcl::TLabel* Label58;
    vcl::TLabel* Label61; // System
    vcl::TLabel* Label59;
    vcl::TLabel* Label62; // User
    vcl::TLabel* Label47;
    vcl::TLabel* Label48; // processor load
    vcl::TLabel* Label6;
    vcl::TLabel* Label2; // the author's address, a link
    vcl::TLabel* Label7;
    vcl::TLabel* Label13; // the home page, a link
    vcl::TLabel* Label12;
    TSystemProbe* SystemProbe1;
    double CpuLoadPercent = 0; // the last processor load, a whole number of percent

    void Label2Click(vcl::TComponent* Sender);
    void Label13Click(vcl::TComponent* Sender);
    // Opens a link with the desktop's opener; raises when it cannot be opened.
    void OpenLink(const std::string& target);

    // --- The sponsor's page (SponsorPage.cpp) ------------------------------------------------------
    vcl::TImage* Image1;
    vcl::TLabel* SponsorLines[12]; // the heading, the features and the paragraph, top to bottom
    vcl::TLabel* Label53;          // "Download/upgrade now! Free!"

    void Image1Click(vcl::TComponent* Sender);
    void Label53Click(vcl::TComponent* Sender);
    void CreateSponsorPage();

    // --- What the window keeps while it is open ----------------------------------------------------
    std::string InstallDir;
    WORD TotalRamMB = 0;
    WORD FreeRamMB = 0;
    WORD FreeRamPercent = 0;
    WORD SwapTotalMB = 0;
    WORD SwapFreeMB = 0;
    WORD SwapFreePercent = 0;
    settings::ManagerSettings Loaded; // the settings as ReadData last loaded them
    std::string SoundFile;            // what Apply writes as "Music"
    bool RestartNeeded = false;       // a change that needs a restart of the system waits for Apply

    // --- The window's own methods and handlers (Unit1.cpp) -----------------------------------------
    void FormCreate(vcl::TComponent* Sender);
    void ReadData();
    void SaveData();
    void Button2Click(vcl::TComponent* Sender);
    void Button3Click(vcl::TComponent* Sender);
    void PageControl1Change(vcl::TComponent* Sender);
    void Timer1Timer(vcl::TComponent* Sender);

    // --- "Pelmora" (FreeRamPage.cpp) ---------------------------------------------------------------
    void RxSlider1Change(vcl::TComponent* Sender);
    void RxSlider2Change(vcl::TComponent* Sender);
    void RxSpinEdit1Change(vcl::TComponent* Sender);
    void RxSpinEdit2Change(vcl::TComponent* Sender);
    void RxSpinEdit3Change(vcl::TComponent* Sender);
    void RxSpinEdit4Change(vcl::TComponent* Sender);
    void RxSpinEdit5Change(vcl::TComponent* Sender);
    void RxSpinEdit7Change(vcl::TComponent* Sender);
    void CheckBox6Click(vcl::TComponent* Sender);
    void Button5Click(vcl::TComponent* Sender);

    // --- "Options" (OptionsPage.cpp) ---------------------------------------------------------------
    void CheckBox7Click(vcl::TComponent* Sender);
    void CheckBox2Click(vcl::TComponent* Sender);
    void CheckBox3Click(vcl::TComponent* Sender);
    void CheckBox5Click(vcl::TComponent* Sender);
    void CheckBox1Click(vcl::TComponent* Sender);
    void SpeedButton1Click(vcl::TComponent* Sender);

    // --- "Disk Cache" (DiskCachePage.cpp), "File Cache" (FileCachePage.cpp), "Tweak" (TweakPage.cpp) --
    void RxSlider3Change(vcl::TComponent* Sender);
    void RxSlider4Change(vcl::TComponent* Sender);
    void RxSlider5Change(vcl::TComponent* Sender);
    void ComboBox1Change(vcl::TComponent* Sender);
    void Button4Click(vcl::TComponent* Sender);
    void RxSlider6Change(vcl::TComponent* Sender);
    void RxSlider7Change(vcl::TComponent* Sender);
    void ComboBox2Change(vcl::TComponent* Sender);
    void Button6Click(vcl::TComponent* Sender);
    void CheckBox8Click(vcl::TComponent* Sender);
    void CheckBox9Click(vcl::TComponent* Sender);
    void CheckBox10Click(vcl::TComponent* Sender);
    // The steps of ReadData and SaveData for these pages, in the places the window gives them.
    void ReadTweaks();
    void SaveTweaks();
    void ReadFileCache();
    void SaveFileCache();
    void ReadDiskCacheTexts();
    void SetDiskCacheSliders();
    void SaveDiskCache();

    // --- The descriptions under the pointer and at the focus (Descriptions.cpp) -----------------------
    // The first page's background describes the row under the pointer; each described control shows its
    // own pair, under the pointer and when it receives the keyboard focus.
    void TabSheet1MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TargetMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider1MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label18MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void MinimumMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider2MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label31MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox6MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CPUFreeMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit7MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label23MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TimeFreeMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit1MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label14MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit2MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label15MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void PopMenuMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit3MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label19MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit4MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label20MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSpinEdit5MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label21MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TabSheet2MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox7MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox2MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox3MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox5MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox1MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TabSheet4MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider3MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider4MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider5MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TabSheet7MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider6MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void RxSlider7MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void TabSheet8MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox8MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox9MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void CheckBox10MouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    // Shows one of the description pairs (0 clears both lines).
    void ShowDescription(int pair);

  private:
    void CreateDiskCachePage();
    void CreateFileCachePage();
    void CreateTweakPage();
    void ConnectDescriptions();
    void DiskCacheSliderChange(vcl::TRxSlider* slider, int unit, std::string& text, vcl::TLabel* label);
    void FileCacheSliderChange(vcl::TRxSlider* slider, int unit, int& number, vcl::TLabel* label);
    void ChooseRole(int item);

  public:
    // Every change handler enables Apply through this: a window whose load did not complete keeps Apply
    // disabled, so that it never saves values it never read.
    void EnableApply();

  private:
    bool m_loadComplete = false; // the last ReadData ran to its end
    // The totals the About page's shares are worked out from, measured at the start in whole
    // megabytes without the 16-bit cap of TotalRamMB and SwapTotalMB.
    std::uint64_t m_totalRamShareBase = 0;
    std::uint64_t m_swapTotalShareBase = 0;

    // The form as the designer laid it out, page by page.
    void CreateWindowControls();
    void CreateFreeRamPage();
    void CreateOptionsPage();
    void CreateAboutPage();

    void MeasureMemory();
    void LoadWindow(); // FormCreate up to the timer's start

    // Makes a control of the layout: named, placed on `parent` at its bounds.
    template <class T>
    T* Place(T*& field, const char* name, vcl::TWinControl* parent, int left, int top, int width, int height)
    {
        field = new T(this);
        field->SetName(name);
        field->SetBounds(left, top, width, height);
        field->SetParent(parent);
        return field;
    }
    vcl::TLabel* PlaceLabel(vcl::TLabel*& field, const char* name, vcl::TWinControl* parent, int left, int top,
                            int width, int height, const std::string& caption);
    // A handler bound to this form, for a control's event.
    vcl::TNotifyEvent Handler(void (TForm1::*method)(vcl::TComponent*))
    {
        return [this, method](vcl::TComponent* sender) { (this->*method)(sender); };
    }
};
