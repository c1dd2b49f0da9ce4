/*
 * Builds the fixed-size modal rename dialog by hand, with a background picture, two labelled name
 * fields and two buttons at set pixel positions. showNames() fills the fields before each opening
 * and names() reads them back afterwards. The rename button stays enabled only while neither field
 * is blank; it accepts the dialog and cancel rejects it, and nothing is stored here.
 */
#include "ui/RenameDialog.h"

#include "ui/Pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

namespace {

QLabel* label(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    // There is no layout, so each label takes its size from its text.
    l->adjustSize();
    return l;
}

} // namespace

RenameDialog::RenameDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Переименование"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(193, 137);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    // The background is created first, so the fields and buttons made after it are drawn on top of
    // it.
    auto* background = new QLabel(this);
    background->setGeometry(0, 0, 193, 137);
    background->setScaledContents(true);
    background->setPixmap(pictures::background());

    QLabel* nominativeLabel = label(QStringLiteral("Имя в &именительном падеже:"), this, 8, 8);
    nominativeEdit = new QLineEdit(this);
    nominativeEdit->setGeometry(8, 24, 177, 21);
    // With the buddy set, the underlined letter in the label moves the focus to this field.
    nominativeLabel->setBuddy(nominativeEdit);
    nominativeEdit->setAccessibleName(QStringLiteral("Имя в именительном падеже"));
    QLabel* accusativeLabel = label(QStringLiteral("Имя в &винительном падеже:"), this, 8, 56);
    accusativeEdit = new QLineEdit(this);
    accusativeEdit->setGeometry(8, 72, 177, 21);
    accusativeLabel->setBuddy(accusativeEdit);
    accusativeEdit->setAccessibleName(QStringLiteral("Имя в винительном падеже"));
    renameButton = new QPushButton(QStringLiteral("Переименовать"), this);
    renameButton->setGeometry(8, 104, 105, 25);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setGeometry(120, 104, 65, 25);

    // Both fields check the button again on every edit.
    connect(nominativeEdit, &QLineEdit::textChanged, this, &RenameDialog::updateRenameButton);
    connect(accusativeEdit, &QLineEdit::textChanged, this, &RenameDialog::updateRenameButton);
    connect(renameButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RenameDialog::showNames(const core::AssistantNames& names)
{
    nominativeEdit->setText(names.nominative);
    accusativeEdit->setText(names.accusative);
    // setText() emits no textChanged() when the text is unchanged, so the button is checked here
    // directly.
    updateRenameButton();
    // Each time it opens, typing replaces the nominative name, whichever field had the focus
    // the last time.
    nominativeEdit->setFocus(Qt::OtherFocusReason);
    nominativeEdit->selectAll();
    // This keeps the accusative field from showing a selection left over from the last opening.
    accusativeEdit->deselect();
}

core::AssistantNames RenameDialog::names() const
{
    return {nominativeEdit->text(), accusativeEdit->text()};
}

void RenameDialog::updateRenameButton()
{
    renameButton->setEnabled(!core::isBlank(nominativeEdit->text()) &&
                             !core::isBlank(accusativeEdit->text()));
}

} // namespace ui
