// The File menu's conversions: coordinate import and export and the
// least-squares exports. Their dialogs are not part of this build yet.
#include "Main.h"

void TMainForm::ImportCoordFile1Click() { ShowNotAvailable(this, QStringLiteral("Import of coordinate files")); }
void TMainForm::ExportCoordFile1Click() { ShowNotAvailable(this, QStringLiteral("Export of coordinate files")); }
void TMainForm::CMMLSA2D1Click() { ShowNotAvailable(this, QStringLiteral("The CMM LSA (2D) export")); }
void TMainForm::CMMLS33D1Click() { ShowNotAvailable(this, QStringLiteral("The CMM LS3 (3D) export")); }
