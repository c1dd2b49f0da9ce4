#pragma once
// The rename dialog: the assistant's name in the nominative and the accusative case. The
// character answers a rename with a remark.

#include "AssistantState.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    // `coin` draws 0 or 1 with equal chance (tests pass a fixed one).
    explicit TForm2(app::AssistantState& state, std::function<int()> coin = {},
                    QWidget* parent = nullptr);

    // Fills the fields with the current names before the dialog opens.
    void showNames();

    QLineEdit* Edit1 = nullptr; // nominative
    QLineEdit* Edit2 = nullptr; // accusative
    QPushButton* Button1 = nullptr; // "Переименовать"
    QPushButton* Button2 = nullptr; // "Отмена"

private:
    void EditChange();
    void Button1Click();

    app::AssistantState& m_state;
    std::function<int()> m_coin;
};

} // namespace ui
