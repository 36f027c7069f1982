// The send dialog "Send File": one document to the calculator. The caller
// sets the file name, the lines and whether more files follow, shows the
// dialog modally and reads Succeeded afterwards.
#pragma once

#include "TransferDialog.h"
#include "records/TextFile.h"

#include <QString>

#include <functional>
#include <string>

class SendDialog final : public TransferDialog {
    Q_OBJECT
public:
    explicit SendDialog(QWidget* parent = nullptr);

    // The document's file name without its folder, as 8-bit text.
    std::string fileName;
    TextLines lines;
    // Another file of the same Send All batch follows this one.
    bool moreFiles = false;
    // Called with a line of the document and its problem when the send
    // stops at that line ("Project Error at Line: N"), before the failure
    // is shown; it puts the caret there behind the dialog.
    std::function<void(int line, const QString& reason)> goToLine;

protected:
    std::unique_ptr<TransferEngine> createTransfer(SerialLink& port) override;
    std::chrono::milliseconds tickInterval() const override;
    void transferEnded(TransferEngine& transfer) override;
};
