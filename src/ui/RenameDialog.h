#pragma once
// The rename dialog: the assistant's name in the nominative and the accusative case. It only
// edits the two names; what a rename does is the assistant's. Application-modal, shown
// without a nested event loop: the caller goes on when it finishes.

#include "core/Names.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ui {

class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RenameDialog(QWidget* parent = nullptr);

    // Fills the fields with the current names before the dialog opens; the nominative field
    // has the focus, its text selected.
    void showNames(const core::AssistantNames& names);
    // The names as typed (untrimmed).
    core::AssistantNames names() const;

    QLineEdit* nominativeEdit = nullptr;
    QLineEdit* accusativeEdit = nullptr;
    QPushButton* renameButton = nullptr; // "Переименовать"
    QPushButton* cancelButton = nullptr; // "Отмена"

private:
    void updateRenameButton();
};

} // namespace ui
