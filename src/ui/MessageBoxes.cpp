/*
 * Keeps a queue of messages and questions and shows them one at a time in boxes that do not block.
 * show() and ask() append to m_waiting and open a box only when none is open. onClosed() runs the
 * closed box's callback, opens the next box and, once none is left, runs the whenAllClosed
 * callback. closeAll() ends everything at once and runs every pending afterClose but no question's
 * answer.
 */
#include "ui/MessageBoxes.h"

#include "core/Names.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <algorithm>
#include <utility>

namespace ui {

MessageBoxes::MessageBoxes(QObject* parent) : QObject(parent) {}

MessageBoxes::~MessageBoxes()
{
    // A box closed earlier has already deleted itself and left m_box null, so it is not deleted
    // twice.
    delete m_box; // a box still open when the program ends
}

void MessageBoxes::show(const QString& message, std::function<void()> afterClose)
{
    show(message, QString(), std::move(afterClose));
}

void MessageBoxes::show(const QString& message, const QString& details,
                        std::function<void()> afterClose)
{
    const auto same = [&](const Message& m) {
        // Only plain messages merge: a message with a callback, or a question, must keep its own
        // box for its callback to run.
        return m.text == message && m.details == details && !m.afterClose && !m.answered;
    };
    if (!afterClose &&
        ((m_box && same(m_current)) || std::any_of(m_waiting.begin(), m_waiting.end(), same)))
        return; // an error that repeats is said once
    m_waiting.append({message, details, std::move(afterClose), {}});
    if (!m_box)
        showNext();
}

void MessageBoxes::ask(const QString& question, std::function<void(bool yes)> answered)
{
    m_waiting.append({question, {}, {}, std::move(answered)});
    if (!m_box)
        showNext();
}

void MessageBoxes::showNext()
{
    if (m_waiting.isEmpty())
        return;
    // m_current holds the message while its box is open, so onClosed() knows which callbacks to
    // run.
    m_current = m_waiting.takeFirst();
    if (m_current.answered) {
        m_box = new QMessageBox(QMessageBox::Question, core::ApplicationTitle, m_current.text,
                                QMessageBox::Yes | QMessageBox::No);
        m_box->button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        m_box->button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    } else {
        m_box = new QMessageBox(QMessageBox::Critical, core::ApplicationTitle, m_current.text,
                                QMessageBox::Ok);
    }
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    if (!m_current.details.isEmpty())
        m_box->setDetailedText(m_current.details);
    // Using finished() instead of exec() is what avoids a nested event loop.
    connect(m_box, &QMessageBox::finished, this, &MessageBoxes::onClosed);
    m_box->open();
    emit opened(m_current.text);
}

void MessageBoxes::onClosed(int result)
{
    m_box = nullptr;
    // Each callback is taken out before it runs, so it runs only once even if it calls back into
    // this object.
    if (auto after = std::exchange(m_current.afterClose, {}))
        after();
    if (auto answered = std::exchange(m_current.answered, {}))
        answered(result == QMessageBox::Yes);
    showNext();
    // Only when showNext() found nothing waiting.
    if (!m_box) {
        if (auto then = std::exchange(m_whenAllClosed, {}))
            then();
    }
}

void MessageBoxes::whenAllClosed(std::function<void()> then)
{
    if (m_box)
        m_whenAllClosed = std::move(then);
    else
        then();
}

void MessageBoxes::closeAll()
{
    QList<std::function<void()>> after;
    if (m_box) {
        // Disconnecting first keeps close() from reaching onClosed(), which would open the next
        // waiting box.
        disconnect(m_box, nullptr, this, nullptr);
        m_box->close();
        m_box = nullptr;
        after.append(std::exchange(m_current.afterClose, {}));
    }
    for (Message& waiting : m_waiting)
        after.append(std::move(waiting.afterClose));
    m_waiting.clear();
    after.append(std::exchange(m_whenAllClosed, {}));
    // The callbacks are gathered first and run only after the queue is cleared, so a message one
    // of them shows starts a fresh queue.
    for (const auto& run : after) {
        if (run)
            run();
    }
}

} // namespace ui
