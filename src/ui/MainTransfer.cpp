// The Transfer menu's commands: sending, receiving and installing the
// calculator program. Their dialogs are not part of this build yet.
#include "Main.h"

void TMainForm::Send1Click() { ShowNotAvailable(this, QStringLiteral("Send")); }
void TMainForm::SendAll1Click() { ShowNotAvailable(this, QStringLiteral("Send All")); }
void TMainForm::Receive1Click() { ShowNotAvailable(this, QStringLiteral("Receive")); }
void TMainForm::InstallTessal481Click() { ShowNotAvailable(this, QStringLiteral("Install Tessal48")); }
