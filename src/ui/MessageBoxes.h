#pragma once
// Messages and questions for the user: one box at a time, opened without a nested event loop.
// A message that comes while a box is open waits its turn (the same text only once); what must
// happen after a message runs when its box is closed, and a question's answer is given then.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace ui {

class MessageBoxes : public QObject
{
    Q_OBJECT
public:
    explicit MessageBoxes(QObject* parent = nullptr);
    ~MessageBoxes() override;

    void show(const QString& message, std::function<void()> afterClose = {});
    // With `details` behind the box's details button, scrolled there rather than making the
    // box taller than the screen.
    void show(const QString& message, const QString& details, std::function<void()> afterClose);
    // A question answered "Да" or "Нет" (closing the box says no); `answered` gets true for
    // yes. Never answered when the session ends first.
    void ask(const QString& question, std::function<void(bool yes)> answered);
    // Runs `then` once no box is open: at once, or when the last one is closed (so a message
    // on the way out stays until the user has read it).
    void whenAllClosed(std::function<void()> then);
    // The session ends: every box goes, and what was to follow each message runs.
    void closeAll();
    bool showing() const { return m_box != nullptr; }

signals:
    void opened(const QString& text); // a box shows this text now

private:
    struct Message
    {
        QString text;
        QString details;
        std::function<void()> afterClose;
        std::function<void(bool yes)> answered; // a question
    };
    void showNext();
    void onClosed(int result);

    QList<Message> m_waiting;
    Message m_current;
    QPointer<QMessageBox> m_box;
    std::function<void()> m_whenAllClosed;
};

} // namespace ui
