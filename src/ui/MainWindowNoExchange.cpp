// File > Import and File > Export > "CAD or GIS file..." in a build without
// GDAL (the switch TESSAL_WITH_GDAL off): the items say so.
#include "MainWindow.h"

#include "UiDialogs.h"

namespace {

void sayNoGdal(QWidget* parent)
{
    showInformationBox(parent, QStringLiteral("This build of Tessal T&C has no GDAL, so it reads and writes no CAD or "
                                              "GIS files: File > Import > Coord File and File > Export > Coord File "
                                              "(the text layouts) are what it has."));
}

} // namespace

void MainWindow::exportExchangeFile() { sayNoGdal(this); }
void MainWindow::importExchangeFile() { sayNoGdal(this); }
