// The long-lived dialogs of the coordinate tools: one of each per main
// window, made on first use and kept until the window goes, so that each
// keeps what the user last entered for the rest of the run.
#pragma once

#include <QWidget>

// The dialog of type D owned by the top-level window of `near` (the main
// window for a document window), made on first use.
template <class D>
D& ownedDialog(QWidget* near)
{
    QWidget* owner = near ? near->window() : nullptr;
    if (owner)
        if (D* found = owner->findChild<D*>(QString(), Qt::FindDirectChildrenOnly))
            return *found;
    // Without any window the dialog lives as long as the program.
    static D* orphan = nullptr;
    if (!owner) {
        if (!orphan)
            orphan = new D(nullptr);
        return *orphan;
    }
    return *new D(owner);
}
