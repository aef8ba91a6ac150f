#pragma once

#include <QSettings>

#include <memory>

namespace Tarvel {

// A QSettings format stored as one JSON object, so booleans, numbers, texts and
// lists come back with their types. Registered once, on first use. A file that is
// not such an object reads as a format error (every key then reads as absent).
QSettings::Format jsonSettingsFormat();

// The user's settings file: "Tarvel/Tarvel.json" in the user's configuration folder.
std::unique_ptr<QSettings> openUserSettings();

} // namespace Tarvel
