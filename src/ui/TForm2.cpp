/*
 * A fixed-size rename dialog. showNames copies the two names from the shared state into the
 * fields, and the rename button is enabled only while neither field is blank. Accepting writes
 * both names back and has the character, if there is one, answer with a remark chosen by the coin.
 * Cancel rejects the dialog and leaves the state alone.
 */
#include "TForm2.h"

#include "ErrorGuard.h"
#include "Pictures.h"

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

TForm2::TForm2(app::AssistantState& state, std::function<int()> coin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_state(state), m_coin(std::move(coin))
{
    // With no coin given, the global generator's bounded(2) draws 0 or 1.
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
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 24, 177, 21);
    label(QStringLiteral("Имя в винительном падеже:"), this, 8, 56);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(8, 72, 177, 21);
    Button1 = new QPushButton(QStringLiteral("Переименовать"), this);
    Button1->setGeometry(8, 104, 105, 25);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setGeometry(120, 104, 65, 25);

    connect(Edit1, &QLineEdit::textChanged, this, &TForm2::EditChange);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm2::EditChange);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::showNames()
{
    Edit1->setText(m_state.NominativeName);
    Edit2->setText(m_state.AccusativeName);
    // setText emits textChanged only when the text actually changes, so the button's state is set
    // here directly.
    EditChange();
}

void TForm2::EditChange()
{
    Button1->setEnabled(!app::isBlank(Edit1->text()) && !app::isBlank(Edit2->text()));
}

void TForm2::Button1Click()
{
    // The names are stored first, so the question remark already carries the new nominative name.
    m_state.NominativeName = Edit1->text();
    m_state.AccusativeName = Edit2->text();
    app::guarded([this] {
        // With no character, the names still change and the dialog still closes, just with no
        // remark.
        if (!m_state.Character)
            return;
        // A coin of 0 gives the fixed remark; 1 asks about the new name.
        const QString remark = m_coin() == 0
                                   ? QStringLiteral("Я тоже хочу тебя переименовать!")
                                   : QStringLiteral("А почему ") + m_state.NominativeName + u'?';
        m_state.LastRequest = m_state.Character->Speak(remark, QString());
    });
    accept();
}

} // namespace ui
