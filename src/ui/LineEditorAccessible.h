// What screen readers see of the document editor: an editable, multi-line
// text whose text interface reads lines, words and characters around the
// caret and follows the caret and the selection.
#pragma once

// Makes the editor's accessibility interface known to Qt; once per program,
// further calls do nothing.
void installLineEditorAccessibility();
