// The "File Cache" page: the file system's template (the computer's typical role) with its name and
// directory cache sizes, and the system's own template "Pelmora" for sizes the user sets.
#include "manager/Unit1.h"

#include "vcl/Registry.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kTemplates = "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates";
constexpr const char* kOwnTemplate = "Pelmora";
constexpr const char* kOwnTemplateName = "Pelmora Settings";

// Slider units: the name cache in entries of 512, the directory cache in entries of 8.
constexpr int kNameUnit = 512;
constexpr int kPathUnit = 8;

enum Role { UserDefined, DesktopComputer, MobileSystem, NetworkServer };

// The named roles with the sizes their templates carry (not multiples of the units: the sliders show
// the sizes rounded down, the labels the sizes themselves).
struct RoleTemplate {
    const char* name;
    int namePosition, nameCache, pathPosition, pathCache;
};
constexpr RoleTemplate kRoles[] = {
    {kOwnTemplate, 0, 0, 0, 0},
    {"Desktop", 1, 677, 4, 32},
    {"Mobile", 0, 337, 2, 16},
    {"Server", 5, 2729, 8, 64},
};

// A size value of the template: missing leaves `number` as it is; binary data (or data of a type the
// registry class does not know) of up to 4 bytes replaces that many of its low-order bytes; anything
// else (text, a double word, more than 4 bytes) makes it 0.
void readSize(vcl::TRegistry& reg, const char* name, int& number)
{
    const auto was = static_cast<std::uint32_t>(number);
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(was), static_cast<std::uint8_t>(was >> 8),
                             static_cast<std::uint8_t>(was >> 16), static_cast<std::uint8_t>(was >> 24)};
    try {
        reg.ReadBinaryData(name, bytes, sizeof bytes);
    } catch (const std::exception&) {
        number = 0;
        return;
    }
    number =
        static_cast<int>(bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8 |
                         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void writeSize(vcl::TRegistry& reg, const char* name, int number)
{
    const auto v = static_cast<std::uint32_t>(number);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    reg.WriteBinaryData(name, bytes, sizeof bytes);
}

} // namespace

void TForm1::CreateFileCachePage()
{
    vcl::TTabSheet* page = TabSheet7;

    PlaceLabel(Label55, "Label55", page, 16, 24, 68, 13, "Name Cache :");
    PlaceLabel(Label4, "Label4", page, 88, 24, 9, 13, "0 ");
    Place(RxSlider6, "RxSlider6", page, 8, 40, 377, 33);
    RxSlider6->SetMaxValue(12);
    RxSlider6->SetTabOrder(0);
    PlaceLabel(Label56, "Label56", page, 16, 88, 82, 13, "Directory Cache :");
    PlaceLabel(Label5, "Label5", page, 102, 88, 9, 13, "0 ");
    Place(RxSlider7, "RxSlider7", page, 8, 104, 377, 33);
    RxSlider7->SetMaxValue(16);
    RxSlider7->SetTabOrder(1);
    // The sliders store a position; they announce the entries shown above them.
    RxSlider6->SetFigure(Label4, kNameUnit, "entries");
    RxSlider7->SetFigure(Label5, kPathUnit, "entries");
    for (vcl::TRxSlider* slider : {RxSlider6, RxSlider7}) {
        slider->SetMinValue(0);
        slider->SetIncrement(2);
    }

    PlaceLabel(Label54, "Label54", page, 16, 224, 138, 13, "Typical Role of this Computer");
    Place(ComboBox2, "ComboBox2", page, 16, 240, 185, 21);
    ComboBox2->SetItems({"User Defined", "Desktop Computer", "Mobile or docking system", "Network Server"});
    ComboBox2->SetTabOrder(2);

    Place(Button6, "Button6", page, 148, 344, 75, 25);
    Button6->SetCaption("Automatic");
    Button6->SetAccessKey('u');
    Button6->SetTabOrder(3);

    RxSlider6->OnChange = Handler(&TForm1::RxSlider6Change);
    RxSlider7->OnChange = Handler(&TForm1::RxSlider7Change);
    ComboBox2->OnChange = Handler(&TForm1::ComboBox2Change);
    Button6->OnClick = Handler(&TForm1::Button6Click);
}

// The role name stays; the save goes by the selected item, and "User Defined" saves the own template.
void TForm1::FileCacheSliderChange(vcl::TRxSlider* slider, int unit, int& number, vcl::TLabel* label)
{
    EnableApply();
    number = slider->Value() * unit;
    label->SetCaption(std::to_string(number));
    ComboBox2->SetItemIndex(UserDefined);
    RestartNeeded = true;
}

void TForm1::RxSlider6Change(vcl::TComponent*)
{
    FileCacheSliderChange(RxSlider6, kNameUnit, NameCache, Label4);
}

void TForm1::RxSlider7Change(vcl::TComponent*)
{
    FileCacheSliderChange(RxSlider7, kPathUnit, PathCache, Label5);
}

// The selected template and its sizes. Nothing is created: a missing key, name or template reads as
// "User Defined" with the sizes held so far. When the template's key cannot be opened, the sizes are
// looked for in "FS Templates" itself, which normally holds neither.
void TForm1::ReadFileCache()
{
    vcl::TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    reg.OpenKey(kTemplates, false);
    try {
        FsRole = reg.ReadString("");
    } catch (const std::exception&) {
        FsRole.clear();
    }
    reg.OpenKey(FsRole, false);
    readSize(reg, "NameCache", NameCache);
    readSize(reg, "PathCache", PathCache);

    // The labels show the sizes as read, also where a slider that moved has rounded its size down.
    const int nameRead = NameCache;
    const int pathRead = PathCache;
    RxSlider6->SetValue(NameCache / kNameUnit);
    RxSlider7->SetValue(PathCache / kPathUnit);
    Label4->SetCaption(std::to_string(nameRead));
    Label5->SetCaption(std::to_string(pathRead));

    // Exact names only: "server" is no server.
    if (FsRole == kRoles[DesktopComputer].name) {
        const RoleTemplate& desktop = kRoles[DesktopComputer];
        RxSlider6->SetValue(desktop.namePosition);
        NameCache = desktop.nameCache;
        RxSlider7->SetValue(desktop.pathPosition);
        PathCache = desktop.pathCache;
        ComboBox2->SetItemIndex(DesktopComputer);
        Label4->SetCaption(std::to_string(NameCache));
        Label5->SetCaption(std::to_string(PathCache));
    } else if (FsRole == kRoles[MobileSystem].name) {
        ComboBox2->SetItemIndex(MobileSystem);
    } else if (FsRole == kRoles[NetworkServer].name) {
        ComboBox2->SetItemIndex(NetworkServer);
    } else {
        ComboBox2->SetItemIndex(UserDefined);
    }
}

// A named role is only selected; the sizes are written into the own template alone.
void TForm1::SaveFileCache()
{
    vcl::TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    reg.OpenKey(kTemplates, false);
    if (ComboBox2->ItemIndex() != UserDefined) {
        reg.WriteString("", FsRole);
        return;
    }
    reg.WriteString("", kOwnTemplate);
    reg.OpenKey(kOwnTemplate, true);
    if (reg.ReadString("") != kOwnTemplateName)
        reg.WriteString("", kOwnTemplateName);
    writeSize(reg, "NameCache", NameCache);
    writeSize(reg, "PathCache", PathCache);
}

// A role's sizes are set after its sliders, so they override the rounded sizes a moving slider leaves.
void TForm1::ChooseRole(int item)
{
    RestartNeeded = true;
    EnableApply();
    if (item == UserDefined) {
        FsRole = kOwnTemplate;
        ComboBox2->SetItemIndex(UserDefined);
    } else if (item > UserDefined && item <= NetworkServer) {
        const RoleTemplate& role = kRoles[item];
        RxSlider6->SetValue(role.namePosition);
        NameCache = role.nameCache;
        RxSlider7->SetValue(role.pathPosition);
        PathCache = role.pathCache;
        FsRole = role.name;
        ComboBox2->SetItemIndex(item);
    }
    Label4->SetCaption(std::to_string(NameCache));
    Label5->SetCaption(std::to_string(PathCache));
}

void TForm1::ComboBox2Change(vcl::TComponent*)
{
    ChooseRole(ComboBox2->ItemIndex());
}

// "Automatic": a desktop below 64 MB, a server from there on; a choice like the user's, so it marks a
// change even when no slider moves.
void TForm1::Button6Click(vcl::TComponent*)
{
    ChooseRole(TotalRamMB < 64 ? DesktopComputer : NetworkServer);
    Announce(ComboBox2->Text() + ": name cache " + Label4->Caption() + " entries, directory cache " +
             Label5->Caption() + " entries.");
}
