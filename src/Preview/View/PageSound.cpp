/*
 * Sounds the page's alert through an installed function or, without one, Qt's application beep;
 * the mute flag is tested first, so a muted alert calls neither.
 */
#include "Preview/View/PageSound.h"

#include <QApplication>

namespace Tarvel::PageSound {

namespace {

bool muted = false;

std::function<void()> &player()
{
    static std::function<void()> installed;
    return installed;
}

} // namespace

void beep()
{
    if (muted)
        return;
    if (player())
        player()();
    else
        QApplication::beep();
}

void setMuted(bool value)
{
    muted = value;
}

bool isMuted()
{
    return muted;
}

void setPlayer(std::function<void()> replacement)
{
    player() = std::move(replacement);
}

} // namespace Tarvel::PageSound
