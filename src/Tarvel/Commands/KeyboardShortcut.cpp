/*
 * Turns a shortcut value into three kinds of text: compact glyphs, Qt's portable key text, and the
 * text a user reads in Qt's language. All follow the same path: append a piece for each modifier
 * bit that is set, then finish with the key. A named key takes precedence over the character,
 * which is used only when the name is none. Nothing is stored between calls, so the methods can be
 * called in any order.
 */
#include "Tarvel/Commands/KeyboardShortcut.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {
QString characterText(char32_t c)
{
    // The explicit length of 1 matters because the character is a lone variable with no terminator
    // after it. A code point above U+FFFF becomes a surrogate pair, so the result can hold two
    // QChars.
    return QString::fromUcs4(&c, 1);
}
} // namespace

// Named keys return straight from the switch; only none falls through to the character. The switch
// has no default, so a newly added name needs its own case here and in both text methods below, or
// it would be rendered as its character, which is 0 for a named key.
QString keyEquivalentGlyph(const KeyEquivalent &key)
{
    switch (key.named) {
    case KeyEquivalent::Named::returnKey: return QStringLiteral("↩");
    case KeyEquivalent::Named::deleteKey: return QStringLiteral("⌫");
    case KeyEquivalent::Named::tab: return QStringLiteral("⇥");
    case KeyEquivalent::Named::upArrow: return QStringLiteral("↑");
    case KeyEquivalent::Named::downArrow: return QStringLiteral("↓");
    case KeyEquivalent::Named::leftArrow: return QStringLiteral("←");
    case KeyEquivalent::Named::rightArrow: return QStringLiteral("→");
    case KeyEquivalent::Named::escape: return QStringLiteral("⎋");
    case KeyEquivalent::Named::f11: return QStringLiteral("F11");
    case KeyEquivalent::Named::none: break;
    }
    // Only the displayed glyph is swapped for the wider minus sign. portableText() keeps the plain
    // hyphen, which Qt needs to recognise the key.
    if (key.character == U'-')
        return QStringLiteral("\u2212");
    return characterText(key.character).toUpper();
}

// The order of the tests is the order of the glyphs: command and shift with the character k give
// "⇧⌘K", whatever order the flags were combined in.
QString shortcutGlyphs(const KeyboardShortcut &shortcut)
{
    QString text;
    if (shortcut.modifiers & EventModifier::control)
        text += QStringLiteral("⌃");
    if (shortcut.modifiers & EventModifier::option)
        text += QStringLiteral("⌥");
    if (shortcut.modifiers & EventModifier::shift)
        text += QStringLiteral("⇧");
    if (shortcut.modifiers & EventModifier::command)
        text += QStringLiteral("⌘");
    return text + keyEquivalentGlyph(shortcut.key);
}

// The order here differs from shortcutGlyphs(): control, command, option, shift. These words are
// fixed English key names and must stay untranslated, since they are meant to be parsed rather
// than read.
QString KeyboardShortcut::portableText() const
{
    QString text;
    if (modifiers & EventModifier::control)
        text += QStringLiteral("Meta+");
    if (modifiers & EventModifier::command)
        text += QStringLiteral("Ctrl+");
    if (modifiers & EventModifier::option)
        text += QStringLiteral("Alt+");
    if (modifiers & EventModifier::shift)
        text += QStringLiteral("Shift+");
    switch (key.named) {
    case KeyEquivalent::Named::returnKey: return text + QStringLiteral("Return");
    case KeyEquivalent::Named::deleteKey: return text + QStringLiteral("Backspace");
    case KeyEquivalent::Named::tab: return text + QStringLiteral("Tab");
    case KeyEquivalent::Named::escape: return text + QStringLiteral("Esc");
    case KeyEquivalent::Named::upArrow: return text + QStringLiteral("Up");
    case KeyEquivalent::Named::downArrow: return text + QStringLiteral("Down");
    case KeyEquivalent::Named::leftArrow: return text + QStringLiteral("Left");
    case KeyEquivalent::Named::rightArrow: return text + QStringLiteral("Right");
    case KeyEquivalent::Named::f11: return text + QStringLiteral("F11");
    case KeyEquivalent::Named::none: break;
    }
    // Characters are held in lower case but written in upper case: command with the character k
    // gives "Ctrl+K". Upper-casing adds no Shift, which appears only when its flag is set.
    return text + characterText(key.character).toUpper();
}

// Follows the same order and the same switch as portableText(), but passes each key name through
// the translator. The two need to stay in step when a key is added.
QString KeyboardShortcut::nativeText() const
{
    // The names and the context are Qt's own, so that the translations installed for
    // Qt's key sequences apply here too.
    static const char *const qtContext = "QShortcut";
    // When no installed translator knows the name, translate() returns the key itself, so the
    // result then falls back to the English words.
    const auto name = [](const char *key) { return QCoreApplication::translate(qtContext, key); };
    QString text;
    if (modifiers & EventModifier::control)
        text += name("Meta") + u'+';
    if (modifiers & EventModifier::command)
        text += name("Ctrl") + u'+';
    if (modifiers & EventModifier::option)
        text += name("Alt") + u'+';
    if (modifiers & EventModifier::shift)
        text += name("Shift") + u'+';
    switch (key.named) {
    case KeyEquivalent::Named::returnKey: return text + name("Return");
    case KeyEquivalent::Named::deleteKey: return text + name("Backspace");
    case KeyEquivalent::Named::tab: return text + name("Tab");
    case KeyEquivalent::Named::escape: return text + name("Esc");
    case KeyEquivalent::Named::upArrow: return text + name("Up");
    case KeyEquivalent::Named::downArrow: return text + name("Down");
    case KeyEquivalent::Named::leftArrow: return text + name("Left");
    case KeyEquivalent::Named::rightArrow: return text + name("Right");
    // Qt's own source text for function keys is the pattern "F%1", so looking up "F11" would find
    // no translation; the number is filled in afterwards.
    case KeyEquivalent::Named::f11: return text + name("F%1").arg(11);
    case KeyEquivalent::Named::none: break;
    }
    return text + characterText(key.character).toUpper();
}

} // namespace Tarvel
