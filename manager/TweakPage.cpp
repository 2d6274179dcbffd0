// The "Tweak" page: three switches of the system, a contiguous allocation size in the registry and a
// hard-disk page buffer and the swap-file policy in SYSTEM.INI.
#include "manager/Unit1.h"

#include "vcl/IniFiles.h"
#include "vcl/Registry.h"

namespace {

constexpr const char* kFileSystemKey = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
constexpr const char* kContigFileAllocSize = "ContigFileAllocSize";
constexpr int kContiguousSize = 512;
constexpr const char* kSystemIni = "SYSTEM.INI";
constexpr const char* kSection = "386Enh";

} // namespace

void TForm1::CreateTweakPage()
{
    vcl::TTabSheet* page = TabSheet8;

    struct Box {
        vcl::TCheckBox*& box;
        const char* name;
        int top, width;
        const char* caption;
        void (TForm1::*click)(vcl::TComponent*);
    };
    const Box boxes[] = {
        {CheckBox8, "CheckBox8", 24, 169, "Contiguous file allocation size", &TForm1::CheckBox8Click},
        {CheckBox9, "CheckBox9", 48, 137, "Add buffer for harddisk", &TForm1::CheckBox9Click},
        {CheckBox10, "CheckBox10", 72, 241, "Make Windows use RAM as much as possible", &TForm1::CheckBox10Click},
    };
    int tabOrder = 0;
    for (const Box& b : boxes) {
        Place(b.box, b.name, page, 16, b.top, b.width, 17);
        b.box->SetCaption(b.caption);
        b.box->SetTabOrder(tabOrder++);
        b.box->OnClick = Handler(b.click);
    }
}

void TForm1::CheckBox8Click(vcl::TComponent*)
{
    RestartNeeded = true;
    EnableApply();
}
void TForm1::CheckBox9Click(vcl::TComponent*)
{
    RestartNeeded = true;
    EnableApply();
}
void TForm1::CheckBox10Click(vcl::TComponent*)
{
    RestartNeeded = true;
    EnableApply();
}

// Each box is ticked only by its exact value; anything else there, or nothing, clears it.
void TForm1::ReadTweaks()
{
    int contiguous = 0;
    {
        vcl::TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        reg.OpenKey(kFileSystemKey, false);
        try {
            contiguous = reg.ReadInteger(kContigFileAllocSize);
        } catch (const std::exception&) {
            contiguous = 0;
        }
    }
    CheckBox8->SetChecked(contiguous == kContiguousSize);
    CheckBox9->SetChecked(vcl::TIniFile(kSystemIni).ReadString(kSection, "PageBuffers", "0") == "32");
    CheckBox10->SetChecked(vcl::TIniFile(kSystemIni).ReadString(kSection, "ConservativeSwapfileUsage", "0") ==
                           "1");
}

// A cleared box removes its value, except the swap-file policy, which is written as "0".
void TForm1::SaveTweaks()
{
    {
        vcl::TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        reg.OpenKey(kFileSystemKey, true);
        if (CheckBox8->Checked())
            reg.WriteInteger(kContigFileAllocSize, kContiguousSize);
        else
            reg.DeleteValue(kContigFileAllocSize);
    }
    if (CheckBox9->Checked())
        vcl::TIniFile(kSystemIni).WriteString(kSection, "PageBuffers", "32");
    else
        vcl::TIniFile(kSystemIni).DeleteKey(kSection, "PageBuffers");
    vcl::TIniFile(kSystemIni)
        .WriteString(kSection, "ConservativeSwapfileUsage", CheckBox10->Checked() ? "1" : "0");
}
