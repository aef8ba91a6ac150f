#pragma once

#include <QFlags>
#include <QString>

#include <optional>

namespace Tarvel {

// The key of a shortcut: a character (letters in lower case) or a named key.
struct KeyEquivalent
{
    enum class Named : quint8 { none, returnKey, deleteKey, tab, escape, upArrow, downArrow, leftArrow, rightArrow, f11 };

    char32_t character = 0; // when named is none
    Named named = Named::none;

    static constexpr KeyEquivalent of(char32_t c) { return KeyEquivalent{c, Named::none}; }
    static constexpr KeyEquivalent of(Named key) { return KeyEquivalent{0, key}; }

    friend bool operator==(const KeyEquivalent &, const KeyEquivalent &) = default;
};

// Modifiers in the catalog's own terms. On this desktop command is Ctrl, option is
// Alt and control is Meta.
enum class EventModifier : quint8 { command = 1, shift = 2, option = 4, control = 8 };
Q_DECLARE_FLAGS(EventModifiers, EventModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(EventModifiers)

struct KeyboardShortcut
{
    KeyEquivalent key;
    EventModifiers modifiers;

    // QKeySequence's portable text, modifiers first: "Ctrl+Shift+K", "Ctrl+Alt+Return",
    // "Ctrl+-", "Meta+Ctrl+F". The interface layer turns it into a key sequence.
    QString portableText() const;
    // The text this desktop shows for the keys, as QKeySequence's native text writes
    // it, its key names in the language of Qt's own installed texts ("Ctrl+Alt+Up",
    // in Russian "Ctrl+Alt+Вверх").
    QString nativeText() const;

    friend bool operator==(const KeyboardShortcut &, const KeyboardShortcut &) = default;
};

// ⌃ ⌥ ⇧ ⌘ (those present, in that order) followed by the key's glyph, no separators.
QString shortcutGlyphs(const KeyboardShortcut &shortcut);
// ↩ ⌫ ⇥ ↑ ↓ ← → ⎋ F11 for the named keys, "−" (U+2212) for "-", otherwise the character
// upper-cased.
QString keyEquivalentGlyph(const KeyEquivalent &key);

} // namespace Tarvel
