#include "ui/RenameDialog.h"

#include "core/ErrorGuard.h"
#include "ui/Pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

namespace ui {

namespace {

QLabel* label(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

RenameDialog::RenameDialog(app::AssistantState& state, std::function<int()> coin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_state(state), m_coin(std::move(coin))
{
    if (!m_coin)
        m_coin = [] { return static_cast<int>(QRandomGenerator::global()->bounded(2)); };
    setWindowTitle(QStringLiteral("Переименование"));
    setFixedSize(193, 137);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    auto* background = new QLabel(this);
    background->setGeometry(0, 0, 193, 137);
    background->setScaledContents(true);
    background->setPixmap(pictures::background());

    label(QStringLiteral("Имя в именительном падеже:"), this, 8, 8);
    nominativeEdit = new QLineEdit(this);
    nominativeEdit->setGeometry(8, 24, 177, 21);
    label(QStringLiteral("Имя в винительном падеже:"), this, 8, 56);
    accusativeEdit = new QLineEdit(this);
    accusativeEdit->setGeometry(8, 72, 177, 21);
    renameButton = new QPushButton(QStringLiteral("Переименовать"), this);
    renameButton->setGeometry(8, 104, 105, 25);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setGeometry(120, 104, 65, 25);

    connect(nominativeEdit, &QLineEdit::textChanged, this, &RenameDialog::updateRenameButton);
    connect(accusativeEdit, &QLineEdit::textChanged, this, &RenameDialog::updateRenameButton);
    connect(renameButton, &QPushButton::clicked, this, &RenameDialog::acceptNames);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RenameDialog::showNames()
{
    nominativeEdit->setText(m_state.NominativeName);
    accusativeEdit->setText(m_state.AccusativeName);
    updateRenameButton();
}

void RenameDialog::updateRenameButton()
{
    renameButton->setEnabled(!app::isBlank(nominativeEdit->text()) && !app::isBlank(accusativeEdit->text()));
}

void RenameDialog::acceptNames()
{
    m_state.NominativeName = nominativeEdit->text();
    m_state.AccusativeName = accusativeEdit->text();
    app::guarded([this] {
        if (!m_state.Character)
            return;
        const QString remark = m_coin() == 0
                                   ? QStringLiteral("Я тоже хочу тебя переименовать!")
                                   : QStringLiteral("А почему ") + m_state.NominativeName + u'?';
        m_state.LastRequest = m_state.Character->Speak(remark, QString());
    });
    accept();
}

} // namespace ui
