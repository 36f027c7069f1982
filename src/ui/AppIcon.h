// The program's icon, drawn in code (the desktop entry ships the same design
// as SVG), so no image plug-in is needed.
#pragma once

#include <QIcon>
#include <QPixmap>

QPixmap appIconPixmap(int size);
QIcon appIcon();
