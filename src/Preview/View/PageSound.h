#pragma once

#include <functional>

namespace Tarvel::PageSound {

// The one alert beep of the page: a refused edit, a command that cannot apply.
// Silent while muted. Main thread only.
void beep();
void setMuted(bool muted);
bool isMuted();
// Plays instead of the system beep (a test's counter); an empty function restores it.
void setPlayer(std::function<void()> player);

} // namespace Tarvel::PageSound
