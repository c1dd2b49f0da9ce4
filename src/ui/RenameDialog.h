#pragma once
// The rename dialog: the assistant's name in the nominative and the accusative case. The
// character answers a rename with a remark.

#include "core/AssistantState.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    // `coin` draws 0 or 1 with equal chance (tests pass a fixed one).
    explicit RenameDialog(app::AssistantState& state, std::function<int()> coin = {},
                    QWidget* parent = nullptr);

    // Fills the fields with the current names before the dialog opens.
    void showNames();

    QLineEdit* nominativeEdit = nullptr; // nominative
    QLineEdit* accusativeEdit = nullptr; // accusative
    QPushButton* renameButton = nullptr; // "Переименовать"
    QPushButton* cancelButton = nullptr; // "Отмена"

private:
    void updateRenameButton();
    void acceptNames();

    app::AssistantState& m_state;
    std::function<int()> m_coin;
};

} // namespace ui
