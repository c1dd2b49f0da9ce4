#include "core/MenuCaption.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>

namespace core {

namespace {

constexpr int CaptionChars = 40;

// What a menu shows of an action text: a lone "&" marks the next letter and is not shown,
// "&&" shows one "&".
QString shownText(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        shown += caption[i];
    }
    return shown;
}

} // namespace

int captionLimit(const QFontMetrics& metrics, const QScreen* screen)
{
    const int byCharacters = CaptionChars * metrics.averageCharWidth();
    return screen ? std::min(byCharacters, screen->availableGeometry().width() / 2) : byCharacters;
}

void setMenuCaption(QMenu& menu, QAction& action, const QString& caption)
{
    const QString shown = shownText(caption);
    const QFontMetrics metrics = menu.fontMetrics();
    const int limit = captionLimit(metrics, menu.screen());
    if (metrics.horizontalAdvance(shown) <= limit) {
        action.setText(caption);
        action.setToolTip(QString());
        return;
    }
    action.setText(literalCaption(metrics.elidedText(shown, Qt::ElideMiddle, limit)));
    // As plain text: a caption that looks like markup is shown as it is written.
    action.setToolTip(Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal));
    menu.setToolTipsVisible(true);
}

void shortenLongCaptions(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator())
            setMenuCaption(menu, *action, action->text());
    }
}

QString literalCaption(const QString& text)
{
    QString literal = text;
    literal.replace(u'&', QStringLiteral("&&"));
    return literal;
}

} // namespace core
