// The "About" page: the memory figures that the window fills when it opens.
#include "manager/Unit1.h"

void TForm1::CreateAboutPage()
{
    vcl::TTabSheet* page = TabSheet3;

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
}
