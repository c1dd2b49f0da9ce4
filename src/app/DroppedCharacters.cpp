/*
 * Takes dropped character files through a queue. take appends the files and runs takeNext unless a
 * question is open. takeNext plans each file with the installer: it refuses the file, copies it,
 * or asks before a replace, and the answer picks the queue up again. A file that is installed or
 * already there is kept in m_offered, and each later one overwrites it, so only the last is
 * offered. The offer waits until the assistant's catalogue lists that file, either at once or on
 * the next catalogueChanged.
 */
#include "app/DroppedCharacters.h"

#include "behaviour/Assistant.h"
#include "characters/Catalogue.h"
#include "characters/RefusedFiles.h"
#include "core/ErrorGuard.h"

#include <QFileInfo>
#include <QPointer>
#include <exception>
#include <utility>

namespace app {

DroppedCharacters::DroppedCharacters(characters::CharacterInstaller installer,
                                     behaviour::Assistant& assistant, Ask ask, QObject* parent)
    : QObject(parent), m_installer(std::move(installer)), m_assistant(assistant),
      m_ask(std::move(ask))
{
}

void DroppedCharacters::take(const QStringList& files)
{
    // A pending wait for the catalogue is dropped, so the offer comes only from the end of
    // takeNext once these files are handled too.
    disconnect(m_catalogueWait); // the offer comes after these files
    m_waiting << files;
    // While a question is open, its answer calls takeNext, which then reaches these files as well.
    if (!m_asking)
        takeNext();
}

void DroppedCharacters::takeNext()
{
    using Kind = characters::InstallPlan::Kind;
    while (!m_waiting.isEmpty()) {
        // takeFirst keeps the order in which the files were dropped.
        const characters::InstallPlan plan = m_installer.plan(m_waiting.takeFirst());
        switch (plan.kind) {
        case Kind::Refused:
            qWarning("velmora: %s", qUtf8Printable(plan.refusal.detail));
            core::reportError(characters::refusalMessage({plan.refusal}).text);
            break;
        case Kind::AlreadyThere:
            // A file already in the folder needs no copy, but it can still be offered.
            m_offered = plan;
            break;
        case Kind::Copy:
            install(plan);
            break;
        case Kind::Replace:
            // This is set before asking. The default Ask built in Program answers at once, inside
            // m_ask, and that answer clears the flag again and goes on with the queue.
            m_asking = true;
            m_ask(QStringLiteral("В папке персонажей уже есть файл «%1». Заменить его?")
                      .arg(QFileInfo(plan.target).fileName()),
                  [self = QPointer(this), plan](bool yes) {
                      // The QPointer makes a late answer do nothing once this object is gone.
                      if (!self)
                          return;
                      self->m_asking = false;
                      if (yes)
                          self->install(plan);
                      self->takeNext();
                  });
            // Leaving here makes the rest of m_waiting wait for the answer, which calls takeNext
            // again.
            return;
        }
    }
    // At most one connection waits for the catalogue.
    disconnect(m_catalogueWait);
    if (m_offered) {
        if (offeredEntry() >= 0)
            offer();
        else // the folder watch has yet to bring it into the chooser
            m_catalogueWait = connect(&m_assistant, &behaviour::Assistant::catalogueChanged, this,
                                      &DroppedCharacters::offer, Qt::SingleShotConnection);
    }
}

void DroppedCharacters::install(const characters::InstallPlan& plan)
{
    try {
        // If the install throws, the error is reported and the file is not offered.
        m_installer.install(plan);
    } catch (const std::exception& e) {
        core::reportError(QString::fromUtf8(e.what()));
        return;
    }
    m_offered = plan;
    m_assistant.noticeFolderChange();
}

void DroppedCharacters::offer()
{
    const int entry = offeredEntry();
    // An entry of that name that is not the target file is one in another folder.
    if (entry >= 0 &&
        QFileInfo(m_assistant.catalogue()[entry].characterFile) != QFileInfo(m_offered->target)) {
        // An author's changed copy of a character the program folder holds: say why the chooser
        // will not show it, rather than offer the other one.
        core::reportError(
            QStringLiteral("Файл «%1» скопирован в папку персонажей, но в списке его "
                           "не будет: персонаж с тем же именем «%2» уже есть в "
                           "папке программы.")
                .arg(QFileInfo(m_offered->target).fileName(), m_offered->characterName));
        m_offered.reset();
        return;
    }
    // The offer is skipped when the catalogue has no entry for the file, or when that entry is
    // already the current character.
    if (entry < 0 || entry == m_assistant.currentIndex()) {
        m_offered.reset(); // no other character to switch to
        return;
    }
    m_asking = true;
    m_ask(QStringLiteral("Переключиться на персонажа «%1»?")
              .arg(characters::displayNames(m_assistant.catalogue()).value(entry)),
          [self = QPointer(this)](bool yes) {
              if (!self)
                  return;
              self->m_asking = false;
              // Looked up again: the folders may have changed while the question was open.
              if (const int chosen = self->offeredEntry(); yes && chosen >= 0)
                  self->m_assistant.switchTo(chosen);
              self->m_offered.reset();
              self->takeNext(); // files dropped meanwhile
          });
}

// Take target "users/characters/a.acs" named "A". An entry "A" with that file matches. An entry
// "A" in the program folder matches as well. An entry "A" with another file in the same user
// folder is skipped.
int DroppedCharacters::offeredEntry() const
{
    if (!m_offered)
        return -1;
    const characters::Catalogue& catalogue = m_assistant.catalogue();
    const QFileInfo target(m_offered->target);
    const QString targetFolder = target.absolutePath();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const characters::CatalogueEntry& entry = catalogue[i];
        if (entry.characterName != m_offered->characterName)
            continue;
        // Its own file, or the same character in a folder that wins over the user's.
        if (QFileInfo(entry.characterFile) == target ||
            QFileInfo(entry.characterFile).absolutePath() != targetFolder)
            return int(i);
    }
    return -1;
}

} // namespace app
