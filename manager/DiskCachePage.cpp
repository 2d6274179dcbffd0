// The "Disk Cache" page: the smallest and largest disk cache and its chunk size, kept in the "vcache"
// section of SYSTEM.INI, edited with three sliders, seven named profiles and "Automatic".
#include "manager/Unit1.h"

#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <string>
#include <utility>

namespace {

constexpr const char* kSystemIni = "SYSTEM.INI";
constexpr const char* kSection = "vcache";

// Kilobytes per slider position.
constexpr int kSizeUnit = 1024; // minimum and maximum: whole megabytes
constexpr int kChunkUnit = 32;

enum Profile { UserDefined, StandardSystem, PowerUser, Multimedia, GamingSystem, CdWriter, LowMemorySystem };

struct Positions {
    int minimum, maximum, chunk;
};

// The slider positions each profile stands for; a large enough machine games with larger chunks.
Positions profilePositions(int profile, WORD totalRamMB)
{
    switch (profile) {
    case StandardSystem:
        return {2, 8, 16};
    case PowerUser:
        return {4, 12, 32};
    case Multimedia:
        return {2, 6, 128};
    case GamingSystem:
        return {0, 6, totalRamMB >= 128 ? 64 : 32};
    case CdWriter:
        return {5, 5, 8};
    default:
        return {0, 4, 8};
    }
}

std::string kb(const std::string& text)
{
    return text + " kb";
}

} // namespace

void TForm1::CreateDiskCachePage()
{
    vcl::TTabSheet* page = TabSheet4;

    PlaceLabel(Label3, "Label3", page, 16, 24, 104, 13, "Minimum Cache Size :");
    PlaceLabel(Label16, "Label16", page, 128, 24, 21, 13, "0 kb");
    Place(RxSlider3, "RxSlider3", page, 8, 40, 377, 33);
    RxSlider3->SetTabOrder(2);
    PlaceLabel(Label10, "Label10", page, 16, 88, 110, 13, "Maximum Cache Size  :");
    PlaceLabel(Label17, "Label17", page, 136, 88, 21, 13, "0 kb");
    Place(RxSlider4, "RxSlider4", page, 8, 104, 377, 33);
    RxSlider4->SetTabOrder(0);
    PlaceLabel(Label11, "Label11", page, 16, 152, 60, 13, "Chunk Size :");
    PlaceLabel(Label30, "Label30", page, 80, 152, 21, 13, "0 kb");
    Place(RxSlider5, "RxSlider5", page, 8, 168, 377, 33);
    RxSlider5->SetTabOrder(1);
    // The figures above the sliders, in kilobytes, are what the sliders announce.
    RxSlider3->SetFigure(Label16, kSizeUnit);
    RxSlider4->SetFigure(Label17, kSizeUnit);
    RxSlider5->SetFigure(Label30, kChunkUnit);
    for (vcl::TRxSlider* slider : {RxSlider3, RxSlider4, RxSlider5}) {
        slider->SetMinValue(0);
        slider->SetIncrement(10);
    }

    PlaceLabel(Label49, "Label49", page, 16, 224, 101, 13, "Your system profile is ");
    Place(ComboBox1, "ComboBox1", page, 16, 240, 185, 21);
    ComboBox1->SetItems({"User Defined", "Standard System", "Power User", "Multimedia", "Gaming System",
                         "CD Writer", "Low Memory System"});
    ComboBox1->SetTabOrder(3);

    Place(Button4, "Button4", page, 148, 344, 75, 25);
    Button4->SetCaption("Automatic");
    Button4->SetAccessKey('u');
    Button4->SetTabOrder(4);

    RxSlider3->OnChange = Handler(&TForm1::RxSlider3Change);
    RxSlider4->OnChange = Handler(&TForm1::RxSlider4Change);
    RxSlider5->OnChange = Handler(&TForm1::RxSlider5Change);
    ComboBox1->OnChange = Handler(&TForm1::ComboBox1Change);
    Button4->OnClick = Handler(&TForm1::Button4Click);
}

// A moved slider owns its text from then on: the loaded characters give way to the position's size.
void TForm1::DiskCacheSliderChange(vcl::TRxSlider* slider, int unit, std::string& text, vcl::TLabel* label)
{
    EnableApply();
    text = std::to_string(slider->Value() * unit);
    label->SetCaption(kb(text));
    ComboBox1->SetItemIndex(UserDefined);
    RestartNeeded = true;
}

void TForm1::RxSlider3Change(vcl::TComponent*)
{
    DiskCacheSliderChange(RxSlider3, kSizeUnit, MinCacheText, Label16);
}

void TForm1::RxSlider4Change(vcl::TComponent*)
{
    DiskCacheSliderChange(RxSlider4, kSizeUnit, MaxCacheText, Label17);
}

void TForm1::RxSlider5Change(vcl::TComponent*)
{
    DiskCacheSliderChange(RxSlider5, kChunkUnit, ChunkSizeText, Label30);
}

// The texts as stored, kept to the character: a size below one unit, or one that is no number, is
// written back as it was until its slider moves.
void TForm1::ReadDiskCacheTexts()
{
    vcl::TIniFile ini(kSystemIni);
    MinCacheText = ini.ReadString(kSection, "MinFileCache", "0");
    MaxCacheText = ini.ReadString(kSection, "MaxFileCache", "0");
    ChunkSizeText = ini.ReadString(kSection, "CHUNKSIZE", "0");
}

// The sliders from the texts (a slider that moves rewrites its text), then the profile they match.
void TForm1::SetDiskCacheSliders()
{
    RxSlider3->SetValue(vcl::StrToIntDef(MinCacheText, 0) / kSizeUnit);
    RxSlider4->SetValue(vcl::StrToIntDef(MaxCacheText, 0) / kSizeUnit);
    RxSlider5->SetValue(vcl::StrToIntDef(ChunkSizeText, 0) / kChunkUnit);
    Label16->SetCaption(kb(MinCacheText));
    Label17->SetCaption(kb(MaxCacheText));
    Label30->SetCaption(kb(ChunkSizeText));

    int profile = UserDefined;
    for (int p = StandardSystem; p <= LowMemorySystem; ++p) {
        const Positions want = profilePositions(p, TotalRamMB);
        if (RxSlider3->Value() == want.minimum && RxSlider4->Value() == want.maximum &&
            RxSlider5->Value() == want.chunk) {
            profile = p;
            break;
        }
    }
    ComboBox1->SetItemIndex(profile);
}

void TForm1::SaveDiskCache()
{
    vcl::TIniFile ini(kSystemIni);
    const std::pair<const char*, const std::string&> keys[] = {
        {"MinFileCache", MinCacheText}, {"MaxFileCache", MaxCacheText}, {"CHUNKSIZE", ChunkSizeText}};
    for (const auto& [key, text] : keys) {
        if (text == "0")
            ini.DeleteKey(kSection, key);
        else
            ini.WriteString(kSection, key, text);
    }
}

// A profile moves the sliders; each one that moves selects "User Defined", so the chosen profile is
// selected again afterwards. A slider already in place keeps its text.
void TForm1::ComboBox1Change(vcl::TComponent*)
{
    RestartNeeded = true;
    EnableApply();
    const int profile = ComboBox1->ItemIndex();
    if (profile >= StandardSystem && profile <= LowMemorySystem) {
        const Positions p = profilePositions(profile, TotalRamMB);
        RxSlider3->SetValue(p.minimum);
        RxSlider4->SetValue(p.maximum);
        RxSlider5->SetValue(p.chunk);
        ComboBox1->SetItemIndex(profile);
    }
    Label16->SetCaption(kb(MinCacheText));
    Label17->SetCaption(kb(MaxCacheText));
    Label30->SetCaption(kb(ChunkSizeText));
}

// "Automatic": a profile by the machine's memory. Only the sliders that move mark a change.
void TForm1::Button4Click(vcl::TComponent*)
{
    const int profile = TotalRamMB >= 64 ? PowerUser : TotalRamMB >= 32 ? StandardSystem : LowMemorySystem;
    const Positions p = profilePositions(profile, TotalRamMB);
    RxSlider3->SetValue(p.minimum);
    RxSlider4->SetValue(p.maximum);
    RxSlider5->SetValue(p.chunk);
    ComboBox1->SetItemIndex(profile);
    Announce(ComboBox1->Text() + ": minimum cache size " + Label16->Caption() + ", maximum cache size " +
             Label17->Caption() + ", chunk size " + Label30->Caption() + ".");
}
