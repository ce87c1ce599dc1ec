#pragma once

class QDialog;
class QListWidget;
class QVBoxLayout;

namespace pickers {

// The pickers' closing row: a stretch, "OK" accepting and "Cancel" rejecting the dialog; a double
// click on a list item accepts as well.
void addButtonRow(QDialog* dialog, QVBoxLayout* layout, QListWidget* list);

} // namespace pickers
