// The "About" page: the product's name, the live figures of the machine that the window's timer keeps
// current, and the links to the author and the home page.
#include "manager/Resources.h"
#include "manager/Unit1.h"

#include "vcl/SysUtils.h"
#include "win32/ShellExecute.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kAuthorAddress = "pelmora@example.org";
constexpr const char* kHomePage = "https://pelmora.example.org/";

vcl::TFont fontOf(const char* name, int size, vcl::TColor color, vcl::TFontStyles style = {})
{
    vcl::TFont font;
    font.Name = name;
    font.Size = size;
    font.Color = color;
    font.Style = style;
    return font;
}

} // namespace

void TForm1::CreateAboutPage()
{
    vcl::TTabSheet* page = TabSheet3;

    // The product's name over a white shadow, its platforms, its version and its icon. The name keeps
    // its box; the platforms' label sizes itself to its line.
    Place(RxLabel1, "RxLabel1", page, 16, 24, 169, 33);
    RxLabel1->SetAutoSize(false);
    RxLabel1->SetBounds(16, 24, 169, 33); // placing it fitted it to its empty caption
    RxLabel1->SetFont(fontOf("Verdana", 20, vcl::clNavy));
    RxLabel1->SetShadowColor(vcl::clWhite);
    RxLabel1->SetShadowPos(vcl::spLeftBottom);
    RxLabel1->SetCaption("Pelmora SE");
    Place(RxLabel2, "RxLabel2", page, 16, 56, 189, 23);
    RxLabel2->SetFont(fontOf("Verdana", 14, vcl::clNavy));
    RxLabel2->SetShadowPos(vcl::spLeftBottom);
    RxLabel2->SetCaption("for Windows 9x/Me");
    PlaceLabel(Label1, "Label1", page, 314, 64, 0, 13, "Version 3.1");
    Label1->SetFont(fontOf("Verdana", 8, vcl::clBlack));
    Place(Image2, "Image2", page, 344, 16, 32, 32);
    Image2->SetPictureXpm(resources::ManagerIcon);
    Place(GroupBox4, "GroupBox4", page, 16, 84, 364, 7);

    // The resource heaps and the processor, until the first tick.
    PlaceLabel(Label57, "Label57", page, 16, 100, 0, 13, "GDI :");
    PlaceLabel(Label60, "Label60", page, 46, 100, 0, 13, "100 %");
    PlaceLabel(Label58, "Label58", page, 104, 100, 0, 13, "System :");
    PlaceLabel(Label61, "Label61", page, 150, 100, 0, 13, "100 %");
    PlaceLabel(Label59, "Label59", page, 204, 100, 0, 13, "User :");
    PlaceLabel(Label62, "Label62", page, 234, 100, 0, 13, "100 %");
    PlaceLabel(Label47, "Label47", page, 288, 100, 0, 13, "CPU Usage :");
    PlaceLabel(Label48, "Label48", page, 352, 100, 0, 13, "100%");
    Place(GroupBox1, "GroupBox1", page, 16, 116, 364, 7);

    PlaceLabel(Label32, "Label32", page, 16, 136, 0, 13, "Total Physical Memory :");
    PlaceLabel(Label24, "Label24", page, 136, 136, 0, 13, "");
    PlaceLabel(Label33, "Label33", page, 16, 152, 0, 13, "Free Physical Memory :");
    PlaceLabel(Label25, "Label25", page, 136, 152, 0, 13, "");
    Place(ProgressBar1, "ProgressBar1", page, 16, 176, 369, 16);

    PlaceLabel(Label35, "Label35", page, 16, 208, 0, 13, "Total Swap File :");
    PlaceLabel(Label27, "Label27", page, 112, 208, 0, 13, "");
    PlaceLabel(Label36, "Label36", page, 16, 224, 0, 13, "Free Swap File :");
    PlaceLabel(Label28, "Label28", page, 112, 224, 0, 13, "");
    Place(ProgressBar2, "ProgressBar2", page, 16, 248, 364, 16);

    // The links.
    const vcl::TFont link = fontOf("MS Sans Serif", 8, vcl::clNavy, {vcl::fsUnderline});
    PlaceLabel(Label6, "Label6", page, 16, 280, 0, 13, "Email :");
    PlaceLabel(Label2, "Label2", page, 56, 280, 0, 13, kAuthorAddress);
    Label2->SetFont(link);
    Label2->SetCursor(vcl::crHandPoint);
    Label2->OnClick = Handler(&TForm1::Label2Click);
    Label2->SetTabStop(true);
    PlaceLabel(Label7, "Label7", page, 16, 296, 0, 13, "Homepage : ");
    PlaceLabel(Label13, "Label13", page, 80, 296, 0, 13, kHomePage);
    Label13->SetFont(link);
    Label13->SetCursor(vcl::crHandPoint);
    Label13->OnClick = Handler(&TForm1::Label13Click);
    Label13->SetTabStop(true);
    PlaceLabel(Label12, "Label12", page, 16, 312, 0, 13, "Tell us what you think of Pelmora: every message is read.");

    // The probe is refreshed by the window's timer; its own timer stays off.
    SystemProbe1 = new TSystemProbe(this);
    SystemProbe1->Name = "SystemProbe1";
    SystemProbe1->SetRefreshInterval(1000);
    SystemProbe1->SetAutoRefresh(false);
    SystemProbe1->RefreshTime = -1;
    SystemProbe1->SmartRefresh = false;
    SystemProbe1->Loaded();

    // The sponsor's page, just before this one.
    CreateSponsorPage();
}

// A link that cannot be opened (no desktop opener, no program for its kind) says so in the error box,
// rather than leaving a user who pressed it waiting for something that never comes.
void TForm1::OpenLink(const std::string& target)
{
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteA(Handle(), "open", target.c_str(), nullptr, nullptr, SW_SHOW));
    if (result <= 32)
        throw vcl::Exception("Unable to open " + target);
}

void TForm1::Label2Click(vcl::TComponent*)
{
    OpenLink(std::string("mailto:") + kAuthorAddress);
}

void TForm1::Label13Click(vcl::TComponent*)
{
    OpenLink(kHomePage);
}
