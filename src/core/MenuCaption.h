#pragma once
// Menu items whose captions carry text from outside (a description file, a name the user
// typed): a caption longer than a menu can sensibly show is shortened in the middle, and the
// whole caption becomes the item's tooltip, so that no caption makes a menu wider than the
// screen.

class QAction;
class QFontMetrics;
class QMenu;
class QScreen;
class QString;

namespace core {

// The widest a caption is shown: 40 average characters of the font, and never more than half
// of the screen (when there is one).
int captionLimit(const QFontMetrics& metrics, const QScreen* screen);

// Puts `caption` (an action text: "&" marks a mnemonic, "&&" stands for "&") on `action` of
// `menu`: whole when it fits captionLimit(), else shortened in the middle, without its
// mnemonic, and with the whole caption as the tooltip, which the menu is then set to show.
void setMenuCaption(QMenu& menu, QAction& action, const QString& caption);

// setMenuCaption() for every item of a menu just filled.
void shortenLongCaptions(QMenu& menu);

// `text` as an action text that shows it literally: every "&" doubled.
QString literalCaption(const QString& text);

} // namespace core
