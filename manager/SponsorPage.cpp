// The sponsor's page: its product, a picture and a link to its download page.
#include "manager/SponsorPicture.h"
#include "manager/Unit1.h"

#include <cctype>
#include <iterator>
#include <string>

namespace {

constexpr const char* kDownloadPage = "https://quorvia.example.com/download";

struct Line {
    const char* name;
    int left, top;
    bool bold;
    const char* text;
};

// Beside the picture a heading and three features of two lines each; under it a bold line and a
// paragraph of four.
constexpr Line kLines[] = {
    {"Label37", 152, 24, true, "Your day on one page"},
    {"Label38", 152, 48, false, "- Notes, lists and reminders side by side,"},
    {"Label39", 152, 61, false, "  one click away in the notification area"},
    {"Label40", 152, 80, false, "- Finds any note as you type, even notes"},
    {"Label41", 152, 93, false, "  you wrote years ago"},
    {"Label42", 152, 112, false, "- Starts in a blink and leaves your"},
    {"Label43", 152, 125, false, "  memory to your programs"},
    {"Label44", 16, 164, true, "Remember everything, carry nothing."},
    {"Label45", 16, 184, false, "Quorvia keeps what you need to remember in one place and"},
    {"Label46", 16, 197, false, "reminds you of it at the right time. Its notes are plain"},
    {"Label50", 16, 210, false, "text files that any editor opens, and it is free for use"},
    {"Label51", 16, 223, false, "at home."},
};
static_assert(std::size(kLines) == 12, "one label of TForm1::SponsorLines per line");

} // namespace

void TForm1::CreateSponsorPage()
{
    vcl::TTabSheet* page = TabSheet5;

    Place(Image1, "Image1", page, 16, 24, 125, 125);
    Image1->SetPictureXpm(resources::SponsorPicture);
    Image1->SetCursor(vcl::crHandPoint);
    Image1->OnClick = Handler(&TForm1::Image1Click);

    int i = 0;
    for (const Line& line : kLines) {
        PlaceLabel(SponsorLines[i], line.name, page, line.left, line.top, 0, 13, line.text);
        if (line.bold) {
            vcl::TFont bold = Font();
            bold.Style = {vcl::fsBold};
            SponsorLines[i]->SetFont(bold);
        }
        ++i;
    }
    // A listener gets the text whole, on its first line: a line that goes on from the one above
    // (indented, or starting in lower case) joins it with a blank, the others start a line of their own.
    std::string whole = kLines[0].text;
    for (std::size_t n = 1; n < std::size(kLines); ++n) {
        const std::string text = kLines[n].text;
        const std::size_t start = text.find_first_not_of(' ');
        const bool goesOn = start > 0 || std::islower(static_cast<unsigned char>(text[start]));
        whole += (goesOn ? " " : "\n") + text.substr(start);
        SponsorLines[n]->SetReadWithAnother(true);
    }
    SponsorLines[0]->SetAccessibleName(whole);

    PlaceLabel(Label53, "Label53", page, 208, 256, 0, 13, "Download/upgrade now! Free!");
    vcl::TFont link;
    link.Name = "Verdana";
    link.Size = 8;
    link.Color = vcl::clNavy;
    link.Style = {vcl::fsUnderline};
    Label53->SetFont(link);
    Label53->SetCursor(vcl::crHandPoint);
    Label53->OnClick = Handler(&TForm1::Label53Click);
    Label53->SetTabStop(true);
}

void TForm1::Image1Click(vcl::TComponent*)
{
    OpenLink(kDownloadPage);
}

void TForm1::Label53Click(vcl::TComponent*)
{
    OpenLink(kDownloadPage);
}
