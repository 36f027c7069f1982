/*
 * Sets up the general document window for plain text files and hands each overridden command
 * straight on to the shared document code.
 */
#include "TextWindow.h"

TextWindow::TextWindow(QWidget* parent)
    : DocumentWindow(DocumentKind::Text, QStringLiteral("Text File"), QStringLiteral("Text files (*.txt *.TXT)"),
                     parent)
{
}

bool TextWindow::saveAs() { return saveDocumentAs(); }
bool TextWindow::querySave() { return querySaveDocument(); }

void TextWindow::undoEdit() { undoDocument(); }
bool TextWindow::save() { return saveDocument(); }
void TextWindow::printDocument() { printWholeDocument(); }
