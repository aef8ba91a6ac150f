#pragma once

#include <QSettings>

#include <memory>

namespace Tarvel {

// A QSettings format stored as one JSON object, so booleans, numbers, texts and
// lists come back with their types. Registered once, on first use. A file that is
// not such an object reads as a format error (every key then reads as absent).
QSettings::Format jsonSettingsFormat();

// The settings file at path in the JSON format. What QSettings could not take is
// kept beside it first: a damaged file is copied to path + ".damaged" (or
// ".damaged-2", … when that name holds something else), since the first change
// rewrites the file from what could be read; something that is not a regular file
// (a FIFO would block every read) or is larger than maxStateFileBytes is moved there.
std::unique_ptr<QSettings> openSettingsFile(const QString &path);

// The user's settings file: "Tarvel/Tarvel.json" in the user's configuration folder.
std::unique_ptr<QSettings> openUserSettings();

} // namespace Tarvel
