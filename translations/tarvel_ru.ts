<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Tarvel::CompletionPopup</name>
    <message>
        <source>⇥ or ↵ Accept</source>
        <translation>⇥ или ↵ — вставить</translation>
    </message>
    <message>
        <source>Paths are relative to this page</source>
        <translation>Пути указаны относительно этой страницы</translation>
    </message>
</context>
<context>
    <name>Tarvel::SourceEditorView</name>
    <message>
        <source>This file isn’t valid UTF-8 text. It opens in Markdown and is never changed unless you edit it.</source>
        <translation>Этот файл не является корректным текстом UTF-8. Он открыт как Markdown и не изменяется, пока вы его не отредактируете.</translation>
    </message>
</context>
<context>
    <name>Tarvel::SourceTextView</name>
    <message>
        <source>Markdown source</source>
        <translation>Исходный текст Markdown</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Повторить</translation>
    </message>
</context>
</TS>
